#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SignalHub.h"
#include "persistence/AppInfos.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "platform/json/Json.h"
#include "platform/remote/Http.h"
#include "platform/remote/RemoteConfigService.h"
#include "rules/Wallet.h"
#include "services/AudioTestSupport.h"
#include "services/Bootstrap.h"
#include "services/ForceUpdateJob.h"
#include "services/GDPRJob.h"
#include "services/StartupFixture.h"
#include "services/StartupJobs.h"
#include "support/LogCapture.h"
#include "ui/IAudioSystem.h"
#include "ui/PresentationSignals.h"

namespace StartupTest {
namespace {

using GameCore::JobState;
using Platform::AppInfo;
namespace Eng = Platform::Engine;

// Parts weigh 10000, 1000, 100, 10 and 1, so "1.2.3" is 10000 + 2000 + 300 = 12300 and a sixth
// part is ignored. Parts are not limited to one digit: "1.10" is 10000 + 10 * 1000 = 20000, the
// same as "2.0". Empty parts, signs, spaces and letters give no number, and neither does a value
// as large as 99999999999.
TEST(VersionNumberTest, WeighsTheFirstFivePartsAndRefusesWhatIsNotADecimalNumber) {
  struct Case {
    const char* version;
    std::optional<std::int64_t> number;
  };
  const Case cases[] = {
      {"1.2.3", 12300},       {"1.2.3.4.5.6", 12345}, {"1.4", 14000},
      {"1.10", 20000},        {"2.0", 20000},         {"0", 0},
      {"", std::nullopt},     {"1..2", std::nullopt}, {"1.2.", std::nullopt},
      {"v1.2", std::nullopt}, {"1.2b", std::nullopt}, {"-1.0", std::nullopt},
      {"+1.0", std::nullopt}, {"1. 2", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ForceUpdateJob::VersionNumber(c.version), c.number) << c.version;
}

// Compares the two numbers strictly: "1.4.0" and "1.4" are both 14000, so the version passes,
// while "1.9" (19000) is below "1.10" (20000) and is held. If either text is no valid version, the
// player is let through, so a mistyped minimum locks nobody out.
TEST(VersionNumberTest, OnlyAValidHigherMinimumHoldsTheVersionBack) {
  struct Case {
    const char* version;
    const char* minimum;
    bool outdated;
  };
  const Case cases[] = {
      {"1.4.0", "1.4", false}, {"1.4.0", "1.4.1", true},     {"1.4.0", "", false},  {"1.4.0", "1.3.9", false},
      {"1.4.0", "abc", false}, {"1.4.0-beta", "2.0", false}, {"1.9", "1.10", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ForceUpdateJob::IsOutdated(c.version, c.minimum), c.outdated)
        << c.version << " / " << c.minimum;
}

using RemoteConfigTest = StartupFixture;

TEST_F(RemoteConfigTest, KeysAreStoredAndReadWithTheBuildsPrefix) {
  // Both builds share one service, so the prefix keeps staging and production values apart.
  // Callers of GetData use the bare key; the service itself knows only the prefixed one.
  for (const bool debug : {true, false}) {
    AppInfo::OverrideDebugBuild(debug);
    const std::string prefix = debug ? "stag_" : "prod_";
    EXPECT_EQ(RemoteConfig::kPrefix(), prefix);
    RemoteConfig config;
    config.AddDefaultData("ads", "{\"maxAdsPerDay\": 1}");
    config.Initialize();
    auto& service = Platform::OutsideServices::RemoteConfig();
    EXPECT_EQ(service.GetValue(prefix + "ads"), "{\"maxAdsPerDay\": 1}");
    EXPECT_EQ(service.GetValue("ads"), "");
    EXPECT_EQ(config.GetData("ads"), "{\"maxAdsPerDay\": 1}");
    EXPECT_EQ(config.GetData("missing"), "");
  }
  // A second default for the same key is refused with an exception instead of replacing the first.
  RemoteConfig twice;
  twice.AddDefaultData("ads", "a");
  EXPECT_THROW(twice.AddDefaultData("ads", "b"), std::logic_error);
}

TEST_F(RemoteConfigTest, TheJobSeedsAppInfosAndRateConfigAndABadTextGivesConstructorValues) {
  LoadPlayer();
  RemoteConfigJob job({{"ads", "{}"},
                       {"appInfos", R"({"forceUpdateVersion": "2.0", "shareGameLink": "share me"})"},
                       {"rateConfig", "{not json"}});
  TestSupport::LogCapture log;
  job.Run();
  EXPECT_EQ(job.State(), JobState::Finish);
  ASSERT_TRUE(GameCore::Locator<RemoteConfig>::Instance());
  EXPECT_EQ(GameCore::Locator<RemoteConfig>::Instance()->GetData("ads"), "{}");
  const auto* infos = system->Get<AppInfos>();
  EXPECT_EQ(infos->forceUpdateVersion, "2.0");
  EXPECT_EQ(infos->shareGameLink, "share me");
  // A field absent from the JSON keeps its constructor value.
  EXPECT_EQ(infos->forceUpdateMessage, "");
  // The rate text is not valid JSON, so the whole object falls back to its constructor values and
  // a warning is logged; the job still finishes.
  const auto* rate = system->Get<RateConfig>();
  EXPECT_FALSE(rate->enable);
  EXPECT_EQ(rate->minStage, 0);
  EXPECT_GE(log.Count(Platform::LogLevel::Warning), 1);
}

TEST_F(RemoteConfigTest, TheFetchActivatesServedValuesForTheNextLaunch) {
  Platform::Http::LoopbackServer server;
  server.Handle("GET", "/config", [](const Platform::Http::LoopbackServer::Request&) {
    // The value is itself JSON carried as a string, hence the escaped inner quotes; GetData
    // returns it unescaped.
    return Platform::Http::LoopbackServer::Reply{200,
                                                 R"({"stag_appInfos": "{\"forceUpdateVersion\": \"9.0\"}"})"};
  });
  ASSERT_GT(server.Start(), 0);
  // Must match the "stag_" prefix in the reply; under a release build the key looked up would
  // start with "prod_".
  AppInfo::OverrideDebugBuild(true);
  Platform::ServiceSettings settings;
  settings.remoteConfigUrl = server.Url("/config");
  // The fixture set the services up without a config address, so they are initialised again with
  // the local server's.
  Platform::OutsideServices::Initialize(settings, {});
  FetchRemoteConfigJob job;
  job.Run();
  EXPECT_EQ(job.State(), JobState::Finish);
  // No defaults are added, so the value read can come only from the fetch.
  RemoteConfig config;
  EXPECT_EQ(config.GetData("appInfos"), R"({"forceUpdateVersion": "9.0"})");
}

TEST_F(RemoteConfigTest, AFailedFetchLeavesTheLastJobUnfinishedAndTheDefaultsInForce) {
  RemoteConfig config;
  config.AddDefaultData("appInfos", "{}");
  config.Initialize();
  FetchRemoteConfigJob job;
  // The fixture's settings name no config address, so the fetch fails. The job then stays Running,
  // and readers go on getting the defaults.
  job.Run();
  Run(1);
  EXPECT_EQ(job.State(), JobState::Running);
  EXPECT_EQ(Platform::OutsideServices::RemoteConfig().LastFetchStatus(), Platform::FetchStatus::Failure);
  EXPECT_EQ(config.GetData("appInfos"), "{}");
}

TEST(RemoteValueFaultTest, EachValueIsReadStrictlyAsItsReaderReadsIt) {
  struct Case {
    const char* key;
    std::string text;
    bool fault;
  };
  const Case cases[] = {
      {"ads", TestSupport::ReadFile(TestSupport::SourceDir() / "assets/config/remote/ads.json"), false},
      {"ads", "{}", false},
      {"ads", "[1]", true},
      {"ads", "", true},
      {"ads", R"({"maxAdsPerDay": "8"})", true},
      {"ads", R"({"placements": [{"id": "new_stage", "hitCount": "x"}]})", true},
      {"appInfos", TestSupport::ReadFile(TestSupport::SourceDir() / "assets/config/remote/appInfos.json"),
       false},
      {"appInfos", R"({"forceUpdateVersion": "2.0"})", false},
      {"appInfos", "{not json", true},
      {"appInfos", "null", true},
      {"appInfos", R"({"appStoreRateUrl": 5})", true},
      {"rateConfig", TestSupport::ReadFile(TestSupport::SourceDir() / "assets/config/remote/rateConfig.json"),
       false},
      {"rateConfig", R"({"enable": "yes"})", true},
      {"rateConfig", R"({"minStage": 1e30})", true},
      {"somethingElse", "not read by anyone", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteConfig::ValueFault(c.key, c.text).has_value(), c.fault) << c.key << ": " << c.text;
}

using ForceUpdateTest = StartupFixture;

TEST_F(ForceUpdateTest, AnOutdatedVersionStopsAtThePopupForGood) {
  LoadPlayer();
  system->SetDefault<AppInfos>(R"({"forceUpdateVersion": "99.0", "forceUpdateMessage": "Please update",
                                   "playStoreForceUpdateUrl": "https://tessel.example/update"})");
  Eng::Node* popup = scene.CreateNode("Popup");
  popup->SetActive(false);
  auto* message = scene.CreateNode("Message", popup)->AddComponent<Eng::Text>();
  auto* button = scene.CreateNode("Update", popup)->AddComponent<Eng::Button>();
  ForceUpdateJob job(popup, message, button);
  job.Run();
  // Time alone must not release the job.
  Run(5);
  EXPECT_EQ(job.State(), JobState::Running);
  EXPECT_TRUE(popup->ActiveSelf());
  EXPECT_EQ(message->GetText(), "Please update");
  TestSupport::LogCapture log;
  button->onClick.Invoke();
  // The button keeps working: each press logs the store address once, and neither one finishes the
  // job.
  button->onClick.Invoke();
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, "https://tessel.example/update"), 2);
  EXPECT_EQ(job.State(), JobState::Running);
}

// Blocked, the start-up asks the server again, past a fresh stored answer that may be the mistake,
// and activates what it says now for the next launch.
TEST_F(ForceUpdateTest, WhileBlockedTheValuesAreFetchedAgainForTheNextLaunch) {
  AppInfo::OverrideDebugBuild(false);
  const std::string corrected = R"({"forceUpdateVersion": ""})";
  Platform::Http::LoopbackServer server;
  int asked = 0;
  server.Handle("GET", "/config", [&](const Platform::Http::LoopbackServer::Request&) {
    ++asked;
    Platform::Json::Value body = Platform::Json::Value::object();
    body["prod_appInfos"] = corrected;
    return Platform::Http::LoopbackServer::Reply{200, Platform::Json::Dump(body)};
  });
  ASSERT_GT(server.Start(), 0);
  TestSupport::WriteFile(dir / "RemoteConfig" / Platform::RemoteConfigService::kFetchedFile,
                         R"({"fetchTime": )" + std::to_string(kNow * 1000) +
                             R"(, "values": {"prod_appInfos": "{\"forceUpdateVersion\": \"99.0\"}"}})");
  Platform::ServiceSettings settings;
  settings.remoteConfigUrl = server.Url("/config");
  Platform::OutsideServices::Initialize(settings, {});
  RemoteConfig config;
  config.AddDefaultData("appInfos", R"({"forceUpdateVersion": "99.0"})");
  config.Initialize();
  LoadPlayer();
  system->SetDefault<AppInfos>(config.GetData("appInfos"));

  int refetched = 0;
  ForceUpdateJob job(nullptr, nullptr, nullptr, {}, [&] { ++refetched; });
  job.Run();
  Run(1);
  EXPECT_EQ(job.State(), JobState::Running);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(refetched, 1);
  EXPECT_EQ(config.GetData("appInfos"), corrected);
}

TEST_F(ForceUpdateTest, ACurrentVersionOrNoMinimumPassesAtOnce) {
  for (const std::string minimum : {"", "0.1", "not a version"}) {
    LoadPlayer();
    system->SetDefault<AppInfos>(R"({"forceUpdateVersion": ")" + minimum + "\"}");
    Eng::Node* popup = scene.CreateNode("Popup");
    popup->SetActive(false);
    // The null text and button show that the passing path never touches them. "0.1" is only 1000,
    // and the other two minimums give no number.
    ForceUpdateJob job(popup, nullptr, nullptr);
    job.Run();
    EXPECT_EQ(job.State(), JobState::Finish) << minimum;
    EXPECT_FALSE(popup->ActiveSelf()) << minimum;
  }
}

using ConsentTest = StartupFixture;

TEST_F(ConsentTest, ANewVersionRestartsTheRatingTimerAndTheSameVersionChangesNothing) {
  for (const bool showAgain : {true, false}) {
    // Read on each pass, because the previous one moved the clock on by an hour.
    const std::int64_t now = Platform::Clock::UtcSeconds();
    UserData& user = LoadPlayer();
    system->SetDefault<RateConfig>(showAgain ? R"({"showAgainInNewVersion": true})" : "{}");
    auto* rate = system->Get<RateData>();
    rate->status = RateStatus::WaiveOnThisVersion;
    rate->playedState = 7;
    user.currentVersion = "0.0.1";
    // Taken after the direct edits, so that the difference counts only what NoteVersion itself
    // saves: once per object, however many fields change.
    const auto userSaves = user.Version, rateSaves = rate->Version;
    GDPRJob::NoteVersion();
    EXPECT_EQ(user.currentVersion, AppInfo::Version());
    EXPECT_EQ(user.updateGameTime, now);
    EXPECT_EQ(rate->lastShowTime, now);
    // Both passes restart the timer, but the rating status and play count are reset only when
    // showAgainInNewVersion is set.
    EXPECT_EQ(rate->status, showAgain ? RateStatus::NotShowYet : RateStatus::WaiveOnThisVersion);
    EXPECT_EQ(rate->playedState, showAgain ? 0 : 7);
    EXPECT_EQ(user.Version, userSaves + 1);
    EXPECT_EQ(rate->Version, rateSaves + 1);

    // The stored version now equals the running one. With the clock an hour later, a second call
    // that still wrote would show in the times, and a reset would show in the Rated status.
    clock->Advance(3600);
    rate->status = RateStatus::Rated;
    GDPRJob::NoteVersion();
    EXPECT_EQ(user.updateGameTime, now);
    EXPECT_EQ(rate->lastShowTime, now);
    EXPECT_EQ(rate->status, RateStatus::Rated);
  }
}

// Plain pointers into nodes created in the scene; the struct owns nothing.
struct ConsentScreen {
  Eng::CanvasGroup* group;
  Eng::Button* play;
};

// Starts transparent and inactive, so a test that finds the screen visible knows that the job
// showed it.
ConsentScreen MakeScreen(Eng::Scene& scene) {
  Eng::Node* node = scene.CreateNode("Consent");
  auto* group = node->AddComponent<Eng::CanvasGroup>();
  group->alpha = 0;
  node->SetActive(false);
  return {group, scene.CreateNode("Play", node)->AddComponent<Eng::Button>()};
}

TEST_F(ConsentTest, ConsentFromAnEarlierLaunchGoesStraightOn) {
  LoadPlayer();
  // The stored 1 stands for an earlier acceptance; the job then finishes within Run, leaves the
  // screen inactive and still passes the consent on to the ad layer.
  prefs->SetInt(GDPRJob::kConsentKey, 1);
  const auto screen = MakeScreen(scene);
  GDPRJob job(screen.group, screen.play);
  job.Run();
  EXPECT_EQ(job.State(), JobState::Finish);
  EXPECT_FALSE(screen.group->GetNode()->ActiveSelf());
  EXPECT_TRUE(VAD::HasGDPRConsent());
}

TEST_F(ConsentTest, TheScreenFadesInWaitsForPlayAndRemembersTheAnswer) {
  LoadPlayer();
  const auto screen = MakeScreen(scene);
  GDPRJob job(screen.group, screen.play);
  job.Run();
  Run(0.2f);
  // Not yet shown in full: a press does not count.
  screen.play->onClick.Invoke();
  // 0.6 seconds in total, by which time the fade-in has ended.
  Run(0.4f);
  EXPECT_FLOAT_EQ(screen.group->alpha, 1);
  // Had the early press counted, the job would have finished or stored the answer by now.
  Run(3);
  EXPECT_EQ(job.State(), JobState::Running);
  EXPECT_EQ(prefs->GetInt(GDPRJob::kConsentKey, 0), 0);
  screen.play->onClick.Invoke();
  // The answer is stored at the press, before the fade-out, so closing the game during the fade
  // does not lose it.
  EXPECT_EQ(prefs->GetInt(GDPRJob::kConsentKey, 0), 1);
  Run(GDPRJob::kFadeSeconds);
  EXPECT_EQ(job.State(), JobState::Finish);
  EXPECT_FLOAT_EQ(screen.group->alpha, 0);
  EXPECT_FALSE(screen.group->GetNode()->ActiveSelf());
}

using AdsJobTest = StartupFixture;

// Puts a new RemoteConfig into the locator on each call, since adding "ads" twice to the same one
// would throw.
std::shared_ptr<RemoteConfig> RemoteWithAds(const std::string& ads) {
  auto config = std::make_shared<RemoteConfig>();
  config->AddDefaultData("ads", ads);
  config->Initialize();
  GameCore::Locator<RemoteConfig>::Set(config);
  return config;
}

TEST_F(AdsJobTest, GoodRemoteSettingsAreStoredAndAMalformedValueKeepsThem) {
  VAD_AutoInitialize::LoadConsoleScene();
  Step();
  RemoteWithAds(R"({"maxAdsPerDay": 4, "placements": [{"enable": true, "id": "new_stage", "hitCount": 2}]})");
  AdsJob first;
  first.Run();
  const std::string stored = prefs->GetString("Ads_InterstitialConfigKey");
  EXPECT_EQ(InterstitialConfig::FromJson(stored).maxAdsPerDay, 4);
  EXPECT_TRUE(VAD::HasGDPRConsent());
  EXPECT_TRUE(VAD::IsBannerShowing());

  for (const char* bad : {"{not json", "[1, 2]", R"({"maxAdsPerDay": "many"})", ""}) {
    RemoteWithAds(bad);
    AdsJob job;
    job.Run();
    EXPECT_EQ(job.State(), JobState::Finish) << bad;
    EXPECT_EQ(prefs->GetString("Ads_InterstitialConfigKey"), stored) << bad;
  }
}

TEST_F(AdsJobTest, EveryNewStageHitsTheStagePlacement) {
  VAD_AutoInitialize::LoadConsoleScene();
  Step();
  RemoteWithAds("{}");
  AdsJob job;
  job.Run();
  TestSupport::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    GameCore::SignalHub::Fire(NewStageCompletedSignal{});
    Step();
  }
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, "PlacementCondition: placementId (new_stage)"), 3);
}

using FirstSceneTest = StartupFixture;

// Without a save the job picks "MainMenu"; once SaveGame.data is in the data folder it picks
// "MainGame". A name passed in wins over both, as "Demo" shows with the save still there.
TEST_F(FirstSceneTest, ASavedMatchLeadsIntoTheGameOtherwiseTheMenu) {
  std::vector<std::string> loaded;
  auto loader = [&loaded](const std::string& name) { loaded.push_back(name); };
  LoadSceneJob(loader).Run();
  TestSupport::WriteFile(dir / "SaveGame.data", "{}");
  LoadSceneJob(loader).Run();
  LoadSceneJob(loader, "Demo").Run();
  EXPECT_EQ(loaded, (std::vector<std::string>{"MainMenu", "MainGame", "Demo"}));
}

class FakeBootstrapTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    kit.remoteDefaults = {{"ads", "{}"}, {"appInfos", R"({"shareGameLink": "hi"})"}, {"rateConfig", "{}"}};
    kit.audioPlayer = std::make_shared<ServicesTest::RecordingPlayer>();
    kit.soundRandom = std::make_shared<Platform::SeededRandom>(1);
  }
  void TearDown() override {
    GameCore::Locator<IAudioSystem>::Set(nullptr);
    Platform::AppInfo::SetDevelopmentEnvironment(false);
    StartupFixture::TearDown();
  }
  StartupKit kit;
};

TEST_F(FakeBootstrapTest, ADevelopmentRunBringsUpDataRemoteDefaultsAndAdsOnce) {
  AppInfo::SetDevelopmentEnvironment(true);
  FakeBootstrap first(kit);
  auto data = GameCore::Locator<IDataSystem>::Instance();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Get<AppInfos>()->shareGameLink, "hi");
  // The wallet is over the loaded player record.
  auto wallet = GameCore::Locator<Wallet>::Instance();
  ASSERT_TRUE(wallet);
  wallet->SetCoins(3);
  EXPECT_EQ(data->Get<UserData>()->coin, 3);
  EXPECT_TRUE(GameCore::Locator<RemoteConfig>::Instance());
  EXPECT_TRUE(GameCore::Locator<IAudioSystem>::Instance());
  EXPECT_TRUE(VAD::HasGDPRConsent());
  EXPECT_TRUE(kit.progress->reduced);
  InstallPlayerData(nullptr);
  FakeBootstrap again(kit);
  EXPECT_FALSE(GameCore::Locator<IDataSystem>::Instance());
}

TEST_F(FakeBootstrapTest, NothingAfterTheFullStartUpOrOutsideADevelopmentRun) {
  AppInfo::SetDevelopmentEnvironment(true);
  kit.progress->fullRan = true;
  FakeBootstrap afterFull(kit);
  EXPECT_FALSE(GameCore::Locator<IDataSystem>::Instance());
  kit.progress->fullRan = false;
  AppInfo::SetDevelopmentEnvironment(false);
  AppInfo::OverrideDebugBuild(false);
  FakeBootstrap release(kit);
  EXPECT_FALSE(GameCore::Locator<IDataSystem>::Instance());
  EXPECT_FALSE(kit.progress->reduced);
}

}  // namespace
}  // namespace StartupTest
