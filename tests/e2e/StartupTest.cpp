#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdOverlays.h"
#include "platform/engine/Components.h"
#include "platform/json/Json.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/remote/Http.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Platform::Http::LoopbackServer;
using TestSupport::TempDir;

using TestSupport::RunResult;

// The full start-up, as a player meets it: no --dev and no --scene. `env` goes before the command.
RunResult RunGame(const TempDir& dir, const std::string& args, const std::string& env = "") {
  const auto out = dir / "output.txt";
  return TestSupport::RunShell(env + " '" + TestSupport::GameBinary().string() + "' --data-dir '" +
                                   (dir / "data").string() +
                                   "' --headless --size 540x960 --fixed-dt 0.02 --seed 3 " + args,
                               out);
}

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}
std::string Finished(const char* job) { return std::string("Finish <b>") + job + "</b>"; }

int StoredConsent(const TempDir& dir) {
  Platform::SqlitePreferenceStore store(dir / "data" / Platform::SqlitePreferenceStore::kFileName);
  return static_cast<int>(store.GetInt("GDPR_Consent", 0));
}

// Serves `values` (remote keys, each under "stag_" and "prod_", to their texts) as the remote
// configuration from `server`, and points a copy of the assets at it. Returns the environment that
// runs the game with that copy; empty when the server did not start.
std::string ServeRemoteConfig(LoopbackServer& server, const TempDir& dir,
                              const std::map<std::string, std::string>& values) {
  Platform::Json::Value served = Platform::Json::Value::object();
  for (const auto& [key, text] : values) served["stag_" + key] = served["prod_" + key] = text;
  server.Handle("GET", "/config", [body = Platform::Json::Dump(served)](const LoopbackServer::Request&) {
    return LoopbackServer::Reply{200, body};
  });
  if (server.Start() <= 0) return {};
  fs::copy(TestSupport::SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
  TestSupport::WriteFile(dir / "assets/config/services.json",
                         R"({"remoteConfigUrl": ")" + server.Url("/config") + R"("})");
  return "TESSEL_ASSETS_DIR='" + (dir / "assets").string() + "'";
}

// The consent screen waits for PLAY; once accepted it never shows again, and a saved match is
// where the next launch goes.
TEST(StartupTest, ConsentIsAskedOnceAndASavedMatchIsWhereTheGameReopens) {
  TempDir dir;
  const auto idle = RunGame(dir, "--start-at consent --frames 30");
  ASSERT_EQ(idle.code, 0) << idle.output;
  EXPECT_TRUE(Has(idle.output, Finished("ForceUpdateJob"))) << idle.output;
  EXPECT_FALSE(Has(idle.output, Finished("GDPRJob"))) << idle.output;
  EXPECT_EQ(StoredConsent(dir), 0);

  // PLAY is 440 reference pixels above the bottom of the screen.
  TestSupport::WriteFile(dir / "play.json", R"([{"at": 0.1, "tap": [540, 1480]}])");
  const auto accepted =
      RunGame(dir, "--start-at consent --frames 60 --script '" + (dir / "play.json").string() + "'");
  ASSERT_EQ(accepted.code, 0) << accepted.output;
  EXPECT_TRUE(Has(accepted.output, "First scene: MainMenu")) << accepted.output;
  EXPECT_EQ(StoredConsent(dir), 1);

  const auto again = RunGame(dir, "--start-at first-scene --frames 1");
  EXPECT_TRUE(Has(again.output, "First scene: MainMenu")) << again.output;

  TestSupport::WriteFile(dir / "data" / "SaveGame.data", "{}");
  const auto saved = RunGame(dir, "--start-at first-scene --frames 1");
  EXPECT_TRUE(Has(saved.output, "First scene: MainGame")) << saved.output;
}

// A minimum version served by the remote configuration takes effect at the next launch, and keeps
// blocking after the server is gone.
TEST(StartupTest, AForcedUpdateFromTheServerBlocksTheNextLaunchesForGood) {
  TempDir dir;
  LoopbackServer server;
  const std::string env = ServeRemoteConfig(
      server, dir,
      {{"appInfos", R"({"forceUpdateVersion": "99.0", "forceUpdateMessage": "Time to update!"})"}});
  ASSERT_FALSE(env.empty());
  TestSupport::GiveConsent(dir / "data");

  const auto fetching = RunGame(dir, "--start-at startup-done --frames 1", env);
  ASSERT_EQ(fetching.code, 0) << fetching.output;
  EXPECT_TRUE(Has(fetching.output, "First scene: MainMenu")) << fetching.output;
  EXPECT_TRUE(Has(fetching.output, Finished("FetchRemoteConfigJob"))) << fetching.output;

  server.Stop();
  const auto shot = dir / "update.png";
  const auto blocked = RunGame(dir, "--start-at update --frames 5 --screenshot '" + shot.string() + "'", env);
  if (blocked.code != 0 && fs::is_directory(dir / "data/Crashes"))
    for (const auto& report : fs::directory_iterator(dir / "data/Crashes"))
      std::cerr << TestSupport::ReadFile(report.path());
  ASSERT_EQ(blocked.code, 0) << blocked.output;
  EXPECT_TRUE(Has(blocked.output, Finished("RemoteConfigJob"))) << blocked.output;
  EXPECT_FALSE(Has(blocked.output, Finished("ForceUpdateJob"))) << blocked.output;
  EXPECT_FALSE(Has(blocked.output, "First scene")) << blocked.output;
  EXPECT_TRUE(fs::exists(shot));

  // A run waiting for a scene that never comes says so and fails.
  const auto waiting = RunGame(dir, "--start-at first-scene --start-within 1 --frames 1", env);
  EXPECT_EQ(waiting.code, 1) << waiting.output;
  EXPECT_TRUE(Has(waiting.output, "The run did not reach first-scene within 1 s")) << waiting.output;
}

// The analytics events the game wrote, one parsed JSON object a line.
std::vector<Platform::Json::Value> AnalyticsEvents(const TempDir& dir) {
  std::vector<Platform::Json::Value> events;
  std::istringstream lines(TestSupport::ReadFile(dir / "data/Analytics/events.jsonl"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) events.push_back(Platform::Json::Parse(line));
  return events;
}

// Where each occurrence of `text` starts in `output`.
std::vector<std::size_t> Occurrences(const std::string& output, const std::string& text) {
  std::vector<std::size_t> at;
  for (auto i = output.find(text); i != std::string::npos; i = output.find(text, i + 1)) at.push_back(i);
  return at;
}

// Served "ads" settings come into force two launches later: the launch that fetches them activates
// them for the next one, whose ad job stores them for the ad layer of the launch after. With the
// time blocks lifted and every second hit qualifying, the first stage cleared shows no
// interstitial and the second one does.
TEST(StartupTest, ServedAdSettingsGateTheInterstitialAfterANewStage) {
  TempDir dir;
  const std::string ads =
      R"({"maxAdsPerDay": 5, "minutesPerAd": 0, "ftuePreventInHours": 0, "sessionPreventInMinutes": 0,)"
      R"( "placements": [{"enable": true, "id": "new_stage", "hitCount": 2}]})";
  LoopbackServer server;
  const std::string env = ServeRemoteConfig(server, dir, {{"ads", ads}});
  ASSERT_FALSE(env.empty());
  TestSupport::GiveConsent(dir / "data");

  const auto fetching = RunGame(dir, "--start-at startup-done --frames 1", env);
  ASSERT_EQ(fetching.code, 0) << fetching.output;
  ASSERT_TRUE(Has(fetching.output, Finished("FetchRemoteConfigJob"))) << fetching.output;
  server.Stop();

  const auto storing = RunGame(dir, "--start-at first-scene --frames 5", env);
  ASSERT_EQ(storing.code, 0) << storing.output;
  {
    Platform::SqlitePreferenceStore store(dir / "data" / Platform::SqlitePreferenceStore::kFileName);
    const auto stored = Platform::Json::Parse(store.GetString("Ads_InterstitialConfigKey"));
    ASSERT_EQ(stored["placements"][0]["hitCount"], 2) << stored.dump();
  }

  // The console's win ends a stage through the rules; tried every quarter second, it is refused
  // while the board animates, so two stages are cleared before the trying stops. Time runs four
  // times as fast, the ads always fill, and the interstitial is closed once its X is offered.
  std::string script = R"([{"at": 0.1, "key": "`"}, {"at": 0.2, "text": "ads fill on"},)"
                       R"( {"at": 0.3, "text": "timescale 4"}, {"at": 0.4, "text": "stage 1"})";
  for (int quarter = 4; quarter <= 28; ++quarter)
    script += R"(, {"at": )" + std::to_string(quarter / 4.0) + R"(, "text": "win"})";
  script += R"(, {"at": 7.1, "key": "`"}, {"at": 12, "tap": [970, 110]}])";
  TestSupport::WriteFile(dir / "play.json", script);
  const auto shot = dir / "interstitial.png";
  const auto play = RunGame(dir,
                            "--dev --start-at first-scene --frames 620 --script '" +
                                (dir / "play.json").string() + "' --screenshot '" + shot.string() + "@560'",
                            env);
  ASSERT_EQ(play.code, 0) << play.output;
  EXPECT_EQ(Occurrences(play.output, "[Console] stage cleared").size(), 2u) << play.output;

  const auto first = Occurrences(play.output, "placementId (new_stage), count (1), hitCount (2)");
  const auto second = Occurrences(play.output, "placementId (new_stage), count (2), hitCount (2)");
  const auto shown = Occurrences(play.output, "[VAD] Show Interstitial");
  ASSERT_EQ(first.size(), 1u) << play.output;
  ASSERT_EQ(second.size(), 1u) << play.output;
  ASSERT_EQ(shown.size(), 1u) << play.output;
  EXPECT_LT(first[0], second[0]);
  EXPECT_LT(second[0], shown[0]) << "the first clear showed the interstitial";
  EXPECT_TRUE(Has(play.output, "[VAD] Interstitial dismiss")) << play.output;

  // The test network's full-screen panel fills the middle of the screen.
  const Platform::PixelImage image = Platform::Engine::LoadPng(shot.string());
  ASSERT_EQ(image.width, 540);
  const auto* pixel = image.At(100, 225);
  const Platform::Color panel = Platform::Ads::Overlay::kPanelColor;
  EXPECT_NEAR(pixel[0], panel.r * 255, 8);
  EXPECT_NEAR(pixel[1], panel.g * 255, 8);
  EXPECT_NEAR(pixel[2], panel.b * 255, 8);

  // Each new stage is logged with the match's stage, counted from 0: "STAGE 2" on screen is 1.
  std::vector<int> stages;
  for (const auto& event : AnalyticsEvents(dir))
    if (event["name"] == "new_stage") stages.push_back(event["params"]["stage"].get<int>());
  EXPECT_EQ(stages, (std::vector<int>{1, 2}));

  // Dismissing it starts the placement's count again and counts the day's interstitial.
  Platform::SqlitePreferenceStore store(dir / "data" / Platform::SqlitePreferenceStore::kFileName);
  EXPECT_EQ(store.GetInt("Ads_Placement_HitCount_new_stage", -1), 0);
  EXPECT_EQ(store.GetInt("Ads_TotalAdsToday", -1), 1);
}

TEST(StartupTest, ACrashOfTheGameLeavesAReportInTheDataFolder) {
  TempDir dir;
  TestSupport::GiveConsent(dir / "data");
  const auto out = dir / "output.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string game = TestSupport::GameBinary().string(), data = (dir / "data").string();
    std::freopen(out.c_str(), "w", stderr);
    execl(game.c_str(), game.c_str(), "--data-dir", data.c_str(), "--headless", "--fixed-dt", "0.02",
          "--frames", "3000", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto log = [&out] {
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  while (!Has(log(), "First scene") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGSEGV);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::is_directory(dir / "data/Crashes")) << log();
  EXPECT_FALSE(fs::is_empty(dir / "data/Crashes"));
}

}  // namespace
