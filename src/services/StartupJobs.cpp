#include "services/StartupJobs.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ads/InterstitialConfig.h"
#include "ads/VAD.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "core/SignalBinding.h"
#include "persistence/AppInfos.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/RateConfig.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/crash/CrashReporter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Journal.h"
#include "platform/log/Log.h"
#include "platform/remote/RemoteConfigService.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "scene/SceneNames.h"
#include "services/PlayerData.h"
#include "services/RemoteConfig.h"
#include "ui/PresentationSignals.h"

namespace Tessel {

using Platform::Log;

void GameDataJob::Execute() {
  // Saves that must land together and were cut short by a kill are finished first.
  Platform::Journal::Recover(Platform::DataFolder::Get());
  // Saves killed before their rename leave temporaries that nothing else ever removes.
  Platform::RemoveStaleTemporaries(Platform::DataFolder::Get());
  auto system = std::make_shared<DataSystem>();
  system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system->Load();
  InstallPlayerData(std::move(system));
}

GameCore::Routine ServicesJob::ExecuteRoutine() {
  Platform::CrashReporter::SetCollectionEnabled(true);
  // A crash in a match can then be played back.
  Platform::CrashReporter::SetAttachment(Platform::DataFolder::Get() / ReplayFormat::kFileName);
  Platform::CrashReporter::CheckDependencies(
      [done = _done](Platform::DependencyStatus status) {
        if (status != Platform::DependencyStatus::Available)
          Log::Error("Could not resolve all dependencies of the outside services: {}", ToString(status));
        done->store(true);
      },
      [](std::function<void()> work) { GameCore::Runner::CallOnMainThread(std::move(work)); });
  // Only plain captures in an awaited temporary: GCC 12 destroys one with a shared_ptr twice.
  co_await GameCore::WaitUntil([this] { return _done->load(); });
}

void RemoteConfigJob::Execute() {
  auto remoteConfig = std::make_shared<RemoteConfig>();
  for (auto& [name, text] : _defaultTexts) remoteConfig->AddDefaultData(name, text);
  remoteConfig->Initialize();
  GameCore::Locator<RemoteConfig>::Set(remoteConfig);
  auto data = GameCore::Locator<IDataSystem>::Instance();
  // Read back through GetData rather than taken from the built-in texts, so a value activated in
  // an earlier launch takes precedence.
  data->SetDefault<AppInfos>(remoteConfig->GetData("appInfos"));
  data->SetDefault<RateConfig>(remoteConfig->GetData("rateConfig"));
}

bool LoadSceneJob::HasSaveFile() {
  std::error_code error;
  return std::filesystem::exists(Platform::DataFolder::Get() / SaveGameFormat::kFileName, error);
}

std::string LoadSceneJob::FirstScene() {
  return HasSaveFile() ? GameScenes::kMainGame : GameScenes::kMainMenu;
}

void LoadSceneJob::Execute() {
  const std::string scene = _sceneOverride.empty() ? FirstScene() : _sceneOverride;
  Log::Info("First scene: {}", scene);
  if (_loadScene) _loadScene(scene);
}

namespace {

void OfferStageInterstitial(const NewStageCompletedSignal&) { VAD::HitAndShowInterstitial("new_stage"); }

}  // namespace

void AdsJob::Execute() {
  try {
    VAD::SetRemoteConfig(
        InterstitialConfig::FromJson(GameCore::Locator<RemoteConfig>::Instance()->GetData("ads")));
  } catch (const std::exception& e) {
    // The ad layer keeps the settings it has.
    Log::Warning("[VAD] The remote \"ads\" value is not used: {}", e.what());
  }
  VAD::AcceptGDPR();
  VAD::ShowBanner();
  _newStages = GameCore::SignalBinding(
      GameCore::SignalHandler<NewStageCompletedSignal>(OfferStageInterstitial), false);
}

GameCore::Routine FetchRemoteConfigJob::ExecuteRoutine() {
  const auto releaseExpiry =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::duration<double, std::ratio<3600>>(
          Platform::OutsideServices::Settings().remoteConfigCacheExpiryHours));
  const auto cacheExpiry = Platform::AppInfo::IsDebugBuild() ? std::chrono::seconds(0) : releaseExpiry;
  RemoteConfig::FetchForNextLaunch(cacheExpiry, [done = _done](bool fetched) { *done = fetched; });
  co_await GameCore::WaitUntil([this] { return *_done; });
}

}  // namespace Tessel
