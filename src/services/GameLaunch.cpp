#include "services/GameLaunch.h"

#include <atomic>
#include <functional>
#include <memory>

#include "ads/VAD.h"
#include "compose/GameScenes.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/app/ServiceSettings.h"
#include "platform/art/ArtCache.h"
#include "platform/engine/LabelCache.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigError.h"
#include "platform/log/Log.h"
#include "platform/threads/ThreadPool.h"
#include "services/Bootstrap.h"
#include "services/StartupMoments.h"
#include "services/StartupScene.h"
#include "ui/ArtSprites.h"

namespace Tessel::GameLaunch {

namespace Eng = Platform::Engine;
namespace Audio = Platform::Audio;

namespace {

// The sounds rendering on a worker, and how to cut them short at a quit.
std::shared_ptr<std::atomic<bool>> g_stopSounds;
std::shared_future<std::shared_ptr<const Audio::AudioList>> g_sounds;

// The shipped default texts of the remote values, in the order they are installed.
constexpr const char* kRemoteDefaults[] = {"ads", "appInfos", "rateConfig"};

std::vector<RemoteConfigJob::DefaultText> LoadRemoteDefaults(const std::filesystem::path& folder) {
  std::vector<RemoteConfigJob::DefaultText> texts;
  for (const char* name : kRemoteDefaults) {
    const auto file = folder / (std::string(name) + ".json");
    auto read = Platform::ReadFileWithin(file, 64 * 1024);
    if (!read.bytes) Platform::Log::Warning("{}: no remote default ({})", file.string(), read.description);
    texts.emplace_back(name, read.bytes ? std::move(*read.bytes) : std::string());
  }
  return texts;
}

// The art for the art cache, being written on a worker; a quit waits for it.
Platform::Task<void> g_storeArt;

// On a worker, after any store still running.
void StoreArtOnWorker(const std::function<void()>& store) {
  g_storeArt = Platform::Async([before = std::move(g_storeArt), store]() mutable {
    if (before.Valid()) before.Wait();
    store();
  });
}

// Once the first frame is shown, so that writing the cache does not delay it.
GameCore::Routine StoreArtAfterFirstFrame(std::function<void()> store) {
  co_await GameCore::WaitForEndOfFrame();
  StoreArtOnWorker(store);
}

// The switch takes effect after this frame; the next one draws the scene. Its shapes and labels then
// join the art cache, for the next launch.
GameCore::Routine AnnounceShown(std::string scene, std::function<void()> storeArt, Eng::Engine& engine) {
  co_await GameCore::NextFrame();
  co_await GameCore::WaitForEndOfFrame();
  Platform::Log::Info("First scene {} shown", scene);
  engine.Reach(StartupMoments::kFirstScene);
  // The labels a launch shows first have been laid out by now.
  Eng::LabelCache::Stop();
  if (storeArt) StoreArtOnWorker(storeArt);
}

}  // namespace

bool Start(Eng::Engine& engine, const Platform::RandomStreams& streams, const std::string& scene) {
  const auto config = Platform::AssetsFolder() / "config";
  auto kit = std::make_shared<StartupKit>();
  GameScenes::SceneAssets assets;
  try {
    const auto settings =
        Platform::ServiceSettings::Load(Platform::AssetsFolder() / Platform::ServiceSettings::kAssetPath);
    Platform::OutsideServices::Initialize(
        settings, [](std::function<void()> work) { GameCore::Runner::CallOnMainThread(std::move(work)); });
    kit->privacyPageUrl = settings.privacyPageUrl;
    auto sounds = Audio::LoadAudioListParams(config / "audio_list.json");
    // Until the first scene is shown, labels are kept for the art cache, so that the next launch
    // need not lay them out before its first frame.
    if (Platform::Art::ArtCache::Enabled()) Eng::LabelCache::Record();
    assets = GameScenes::LoadAssets(config, engine.ScreenSize(),
                                    Platform::Art::ArtCache::FileIn(Platform::DataFolder::Get()));
    // The first frame needs no sound: it renders after the art, on workers, which then open the mixer
    // and ready the sounds for it; a quit meanwhile cuts it short. The player
    // stays silent until the device is open.
    kit->audioPlayer = Audio::CreateMixerAudioPlayer(engine.Options().headless);
    kit->soundRandom = streams.sound;
    g_stopSounds = std::make_shared<std::atomic<bool>>(false);
    kit->audioList = Platform::Async([sounds = std::move(sounds), player = kit->audioPlayer,
                                      stop = Audio::StopFlag(g_stopSounds)] {
                       auto list = std::make_shared<const Audio::AudioList>(
                           Audio::BuildAudioList(sounds, Audio::kSampleRate, stop));
                       if (!Audio::Stopped(stop)) player->Open();
                       for (const auto& info : list->audioInfos)
                         for (const auto& clip : info.clips)
                           if (!Audio::Stopped(stop)) player->Prepare(clip);
                       return list;
                     }).Share();
    g_sounds = kit->audioList;
  } catch (const Platform::Json::ConfigError& e) {
    Platform::Log::Error("{}", e.what());
    return false;
  }
  Platform::Ads::TestAdNetwork::InstallShipped(streams.ads);
  VAD_AutoInitialize::LoadConsoleScene();
  kit->remoteDefaults = LoadRemoteDefaults(config / "remote");
  kit->loadScene = [&engine, storeArt = assets.storeArt](const std::string& name) {
    engine.LoadScene(name);
    GameCore::Runner::StartRoutine(AnnounceShown(name, storeArt, engine));
  };
  kit->setTargetFrameRate = [&engine](int fps) { engine.SetTargetFrameRate(fps); };
  kit->reach = [&engine](const char* moment) { engine.Reach(moment); };

  const bool direct = !scene.empty() && Platform::AppInfo::IsDevelopmentBuild();
  if (!direct) kit->sceneOverride = scene;
  // A scene opened directly is drawn by the first frame.
  if (direct)
    GameCore::Runner::StartRoutine(AnnounceShown(scene, std::move(assets.storeArt), engine));
  else if (assets.storeArt)
    GameCore::Runner::StartRoutine(StoreArtAfterFirstFrame(std::move(assets.storeArt)));
  StartupScene::Look look{assets.ui};
  GameCore::Locator<LevelConfig>::Set(assets.levelConfig);
  GameScenes::Register(engine, std::move(assets), streams, [kit](Eng::Engine& e, Eng::Scene&) {
    e.CreateNode("FakeBootstrap")->AddComponent<FakeBootstrap>(*kit);
  });
  StartupScene::Register(engine, std::move(look), kit);

  if (!scene.empty() && !engine.HasScene(scene)) {
    Platform::Log::Error("--scene '{}': no scene of that name", scene);
    return false;
  }
  engine.LoadSceneNow(direct ? scene : StartupScene::kName);
  return true;
}

void Restart(Eng::Engine& engine) {
  GameDataJob().Run();
  LoadSceneJob([&engine](const std::string& name) { engine.LoadScene(name); }).Run();
}

void Shutdown() {
  // The worker may be opening the mixer or handing it a clip: it is done before the mixer goes.
  if (g_stopSounds) g_stopSounds->store(true);
  if (g_sounds.valid()) g_sounds.wait();
  g_sounds = {};
  if (g_storeArt.Valid()) g_storeArt.Wait();
  g_storeArt = {};
  // The cached sprites' textures belong to the renderer, which goes with the engine: they go first.
  ArtSprites::Clear();
  Platform::OutsideServices::Shutdown();
}

}  // namespace Tessel::GameLaunch
