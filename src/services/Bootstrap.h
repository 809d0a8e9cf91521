#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/JobGroup.h"
#include "platform/audio/AudioList.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/engine/Components.h"
#include "platform/random/Random.h"
#include "services/StartupJobs.h"

namespace Tessel {

// Which start-up has brought the services up in this launch; the reduced one never follows the full
// one, and each runs once. The reduced start-up's jobs are kept here, because their signal bindings
// last as long as the jobs do and the scene that ran them is left.
struct StartupProgress {
  bool fullRan = false;
  std::shared_ptr<GameCore::SequenceGroupJob> reduced;
};

// What the start-up's jobs are configured with; made once by the launch and shared by both start-ups.
struct StartupKit {
  // Shared, so that both start-ups record into the launch's one progress through a const kit.
  std::shared_ptr<StartupProgress> progress = std::make_shared<StartupProgress>();
  std::vector<RemoteConfigJob::DefaultText> remoteDefaults;
  // Rendered on a worker while the first frames are prepared; nothing waits for it.
  std::shared_future<std::shared_ptr<const Platform::Audio::AudioList>> audioList;
  std::shared_ptr<Platform::Audio::IAudioPlayer> audioPlayer;
  // Which clip of a sound with several plays.
  std::shared_ptr<Platform::IRandom> soundRandom;
  LoadSceneJob::SceneLoader loadScene;
  // Opened instead of the saved match or the menu (a scene named on the command line).
  std::string sceneOverride;
  std::string privacyPageUrl;
  std::function<void(int)> setTargetFrameRate;
  // Names a moment of the start-up as it comes (StartupMoments).
  std::function<void(const char*)> reach;
};

// The start-up scene's screens that the jobs drive.
struct StartupScreens {
  Platform::Engine::CanvasGroup* consentGroup = nullptr;
  Platform::Engine::Button* playButton = nullptr;
  Platform::Engine::Node* forceUpdatePopup = nullptr;
  Platform::Engine::Text* forceUpdateMessage = nullptr;
  Platform::Engine::Button* updateButton = nullptr;
};

// Brings every service up in a fixed order, then opens the first real scene. Lives on a node that
// survives scene switches, because the sequence goes on after the switch.
class Bootstrap : public Platform::Engine::Component {
 public:
  Bootstrap(std::shared_ptr<const StartupKit> kit, const StartupScreens& screens);
  void Start() override;
  // The privacy link on the consent screen.
  void OnTOS();

  const GameCore::SequenceGroupJob* Sequence() const { return _sequence.get(); }

 private:
  // Tells the kit that `moment` has come.
  std::function<void()> Reaching(const char* moment) const;

  std::shared_ptr<const StartupKit> _kit;
  StartupScreens _screens;
  std::shared_ptr<GameCore::SequenceGroupJob> _sequence;
};

// The reduced start-up of a development run that opens a later scene directly: data, remote
// defaults, audio and ads, once per process, and never after the full start-up.
class FakeBootstrap : public Platform::Engine::Component {
 public:
  // Runs its check at once, before the rest of its scene is built.
  explicit FakeBootstrap(const StartupKit& kit);
};

}  // namespace Tessel
