#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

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

// The consent screen waits for PLAY; once accepted it never shows again, and a saved match is
// where the next launch goes.
TEST(StartupTest, ConsentIsAskedOnceAndASavedMatchIsWhereTheGameReopens) {
  TempDir dir;
  const auto idle = RunGame(dir, "--frames 90");
  ASSERT_EQ(idle.code, 0) << idle.output;
  EXPECT_TRUE(Has(idle.output, Finished("ForceUpdateJob"))) << idle.output;
  EXPECT_FALSE(Has(idle.output, Finished("GDPRJob"))) << idle.output;
  EXPECT_EQ(StoredConsent(dir), 0);

  // PLAY is 440 reference pixels above the bottom of the screen.
  TestSupport::WriteFile(dir / "play.json", R"([{"at": 0.8, "tap": [540, 1480]}])");
  const auto accepted = RunGame(dir, "--frames 120 --script '" + (dir / "play.json").string() + "'");
  ASSERT_EQ(accepted.code, 0) << accepted.output;
  EXPECT_TRUE(Has(accepted.output, "First scene: MainMenu")) << accepted.output;
  EXPECT_EQ(StoredConsent(dir), 1);

  const auto again = RunGame(dir, "--frames 10");
  EXPECT_TRUE(Has(again.output, "First scene: MainMenu")) << again.output;

  TestSupport::WriteFile(dir / "data" / "SaveGame.data", "{}");
  const auto saved = RunGame(dir, "--frames 10");
  EXPECT_TRUE(Has(saved.output, "First scene: MainGame")) << saved.output;
}

// A minimum version served by the remote configuration takes effect at the next launch, and keeps
// blocking after the server is gone.
TEST(StartupTest, AForcedUpdateFromTheServerBlocksTheNextLaunchesForGood) {
  TempDir dir;
  const std::string appInfos =
      R"({\"forceUpdateVersion\": \"99.0\", \"forceUpdateMessage\": \"Time to update!\"})";
  LoopbackServer server;
  server.Handle("GET", "/config", [&](const LoopbackServer::Request&) {
    return LoopbackServer::Reply{
        200, R"({"stag_appInfos": ")" + appInfos + R"(", "prod_appInfos": ")" + appInfos + R"("})"};
  });
  ASSERT_GT(server.Start(), 0);
  fs::copy(TestSupport::SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
  TestSupport::WriteFile(dir / "assets/config/services.json",
                         R"({"remoteConfigUrl": ")" + server.Url("/config") + R"("})");
  const std::string env = "TESSEL_ASSETS_DIR='" + (dir / "assets").string() + "'";
  TestSupport::GiveConsent(dir / "data");

  const auto fetching = RunGame(dir, "--frames 60", env);
  ASSERT_EQ(fetching.code, 0) << fetching.output;
  EXPECT_TRUE(Has(fetching.output, "First scene: MainMenu")) << fetching.output;
  EXPECT_TRUE(Has(fetching.output, Finished("FetchRemoteConfigJob"))) << fetching.output;

  server.Stop();
  const auto shot = dir / "update.png";
  const auto blocked = RunGame(dir, "--frames 60 --screenshot '" + shot.string() + "'", env);
  if (blocked.code != 0 && fs::is_directory(dir / "data/Crashes"))
    for (const auto& report : fs::directory_iterator(dir / "data/Crashes"))
      std::cerr << TestSupport::ReadFile(report.path());
  ASSERT_EQ(blocked.code, 0) << blocked.output;
  EXPECT_TRUE(Has(blocked.output, Finished("RemoteConfigJob"))) << blocked.output;
  EXPECT_FALSE(Has(blocked.output, Finished("ForceUpdateJob"))) << blocked.output;
  EXPECT_FALSE(Has(blocked.output, "First scene")) << blocked.output;
  EXPECT_TRUE(fs::exists(shot));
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
