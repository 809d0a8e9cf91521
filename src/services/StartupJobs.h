#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Job.h"
#include "core/JobRoutine.h"
#include "core/SignalBinding.h"

namespace Tessel {

// Creates the data system over plain JSON record files, loads it and registers it and its wallet in
// the locator.
class GameDataJob : public GameCore::Job {
 protected:
  void Execute() override;
};

// Switches crash reports on and waits until the outside services have checked what they depend on.
class ServicesJob : public GameCore::RoutineJob {
 protected:
  GameCore::Routine ExecuteRoutine() override;

 private:
  // Set from the thread that ran the check.
  std::shared_ptr<std::atomic<bool>> _done = std::make_shared<std::atomic<bool>>(false);
};

// Installs the built-in remote defaults, registers RemoteConfig and seeds AppInfos and RateConfig.
class RemoteConfigJob : public GameCore::Job {
 public:
  // Asset name ("ads", "appInfos", "rateConfig") and its text, in list order.
  using DefaultText = std::pair<std::string, std::string>;
  explicit RemoteConfigJob(std::vector<DefaultText> defaultTexts) : _defaultTexts(std::move(defaultTexts)) {}

 protected:
  void Execute() override;

 private:
  std::vector<DefaultText> _defaultTexts;
};

// Asks for the first real scene: the game when a match is saved, else the menu.
class LoadSceneJob : public GameCore::Job {
 public:
  // The engine's scene switch; a name given here replaces the job's own choice.
  using SceneLoader = std::function<void(const std::string&)>;
  explicit LoadSceneJob(SceneLoader loadScene, std::string sceneOverride = {})
      : _loadScene(std::move(loadScene)), _sceneOverride(std::move(sceneOverride)) {}

  // "SaveGame.data" exists in the data folder.
  static bool HasSaveFile();
  // "MainGame" with a saved match, else "MainMenu".
  static std::string FirstScene();

 protected:
  void Execute() override;

 private:
  SceneLoader _loadScene;
  std::string _sceneOverride;
};

// Hands the remote interstitial settings to the ad layer, accepts consent, shows the banner and
// offers an interstitial after every new stage while the job lives.
class AdsJob : public GameCore::Job {
 protected:
  void Execute() override;

 private:
  GameCore::SignalBinding _newStages;
};

// Fetches and activates new remote values for the next launch; unfinished when the fetch fails.
class FetchRemoteConfigJob : public GameCore::RoutineJob {
 protected:
  GameCore::Routine ExecuteRoutine() override;

 private:
  // Shared with the completions, which the service may still hold when the job is gone.
  std::shared_ptr<bool> _done = std::make_shared<bool>(false);
};

}  // namespace Tessel
