#include "services/Bootstrap.h"

#include "platform/app/AppInfo.h"
#include "platform/os/Address.h"
#include "services/AnalyticsJob.h"
#include "services/AudioJob.h"
#include "services/ForceUpdateJob.h"
#include "services/GDPRJob.h"
#include "services/StartupMoments.h"

namespace Tessel {

namespace {

constexpr int kFrameRate = 60;

std::shared_ptr<AudioJob> MakeAudioJob(const StartupKit& kit) {
  return std::make_shared<AudioJob>(kit.audioList, kit.audioPlayer, kit.soundRandom);
}

}  // namespace

Bootstrap::Bootstrap(std::shared_ptr<const StartupKit> kit, const StartupScreens& screens)
    : _kit(std::move(kit)), _screens(screens) {}

void Bootstrap::Start() {
  if (_sequence) return;
  const StartupKit& kit = *_kit;
  if (kit.setTargetFrameRate) kit.setTargetFrameRate(kFrameRate);
  _sequence = std::make_shared<GameCore::SequenceGroupJob>();
  _sequence->Add(std::make_shared<GameDataJob>());
  _sequence->Add(std::make_shared<ServicesJob>());
  _sequence->Add(std::make_shared<RemoteConfigJob>(kit.remoteDefaults));
  _sequence->Add(std::make_shared<ForceUpdateJob>(_screens.forceUpdatePopup, _screens.forceUpdateMessage,
                                                  _screens.updateButton, Reaching(StartupMoments::kUpdate),
                                                  Reaching(StartupMoments::kUpdateFetched)));
  _sequence->Add(std::make_shared<GDPRJob>(_screens.consentGroup, _screens.playButton,
                                           Reaching(StartupMoments::kConsent)));
  _sequence->Add(MakeAudioJob(kit));
  _sequence->Add(std::make_shared<LoadSceneJob>(kit.loadScene, kit.sceneOverride));
  _sequence->Add(std::make_shared<AnalyticsJob>());
  _sequence->Add(std::make_shared<AdsJob>());
  _sequence->Add(std::make_shared<FetchRemoteConfigJob>());
  _sequence->OnFinished.Add([reach = Reaching(StartupMoments::kStartupDone)](GameCore::Job*) { reach(); });
  _sequence->Run();
  _kit->progress->fullRan = true;
}

std::function<void()> Bootstrap::Reaching(const char* moment) const {
  return [reach = _kit->reach, moment] {
    if (reach) reach(moment);
  };
}

void Bootstrap::OnTOS() { Platform::Os::OpenAddress(_kit->privacyPageUrl); }

FakeBootstrap::FakeBootstrap(const StartupKit& kit) {
  StartupProgress& progress = *kit.progress;
  if (progress.fullRan || !Platform::AppInfo::IsDevelopmentBuild() || progress.reduced) return;
  if (kit.setTargetFrameRate) kit.setTargetFrameRate(kFrameRate);
  progress.reduced = std::make_shared<GameCore::SequenceGroupJob>(
      std::make_shared<GameDataJob>(), std::make_shared<RemoteConfigJob>(kit.remoteDefaults),
      MakeAudioJob(kit), std::make_shared<AdsJob>());
  progress.reduced->Run();
}

}  // namespace Tessel
