#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app/AppInfo.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::TempDir;

// A run whose console key is pressed and `lines` are typed, one after another; a development run
// unless `flags` say otherwise.
TestSupport::RunResult RunConsole(const TempDir& dir, const fs::path& data, const std::string& lines,
                                  const std::string& env = "", const std::string& flags = "--dev") {
  TestSupport::WriteFile(dir / "script.json", R"([{"at": 0.3, "key": "`"})" + lines + "]");
  return TestSupport::RunShell(
      env + " '" + TestSupport::GameBinary().string() + "' --headless " + flags + " --data-dir '" +
          data.string() + "' --fixed-dt 0.05 --frames 40 --script '" + (dir / "script.json").string() + "'",
      dir / "out.txt");
}

int SavedCoins(const fs::path& data) {
  if (!fs::exists(data / "SharedData" / "Common")) return 0;
  for (const auto& record : nlohmann::json::parse(TestSupport::ReadFile(data / "SharedData" / "Common")))
    if (record.contains("coin")) return record["coin"].get<int>();
  return 0;
}

const std::string kReset = R"(, {"at": 0.6, "text": "reset"}, {"at": 0.9, "text": "reset confirm"})";

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

TEST(ConsoleResetTest, ResetTakesTheGamesFilesAndLeavesAStrayFileBeside) {
  TempDir dir;
  const fs::path data = dir / "data";
  fs::create_directories(data);
  TestSupport::WriteFile(data / "notes.txt", "the player's own");
  const auto run = RunConsole(dir, data, R"(, {"at": 0.4, "text": "coins 500"})" + kReset);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "[Console] coins set to 500")) << run.output;
  EXPECT_TRUE(Has(run.output, "[Console] data folder emptied")) << run.output;
  EXPECT_EQ(TestSupport::ReadFile(data / "notes.txt"), "the player's own");
  // Started again from empty data: the coins are gone with the record they were saved in.
  EXPECT_NE(SavedCoins(data), 500);
}

// A --data-dir mistyped as the folder above the home folder: nothing in it is deleted.
TEST(ConsoleResetTest, TheFolderAboveHomeIsRefused) {
  TempDir dir;
  TestSupport::WriteFile(dir / "home" / "letter.txt", "mine");
  const auto run = RunConsole(dir, dir / "home" / "..", kReset, "HOME='" + (dir / "home").string() + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "it is the home folder or holds it")) << run.output;
  EXPECT_FALSE(Has(run.output, "data folder emptied")) << run.output;
  EXPECT_EQ(TestSupport::ReadFile(dir / "home" / "letter.txt"), "mine");
  EXPECT_TRUE(fs::exists(dir / "SharedData"));
  EXPECT_TRUE(fs::exists(dir / "script.json"));
}

// A copy of the assets that asks for the development environment opens no console in a player's run:
// only --dev or a debug build does.
TEST(ConsoleReleaseRunTest, AnAssetsCopyCanNotOpenTheConsole) {
  if (Platform::AppInfo::IsDebugBuild()) GTEST_SKIP() << "a debug build opens the console by design";
  TempDir dir;
  fs::copy(TestSupport::SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
  TestSupport::WriteFile(dir / "assets/config/services.json", R"({"developmentEnvironment": true})");
  const std::string env = "TESSEL_ASSETS_DIR='" + (dir / "assets").string() + "'";
  const std::string coins = R"(, {"at": 0.4, "text": "coins 99999"})";

  const auto player = RunConsole(dir, dir / "player", coins, env, "");
  ASSERT_EQ(player.code, 0) << player.output;
  EXPECT_FALSE(Has(player.output, "[Console]")) << player.output;
  EXPECT_NE(SavedCoins(dir / "player"), 99999);

  const auto developer = RunConsole(dir, dir / "developer", coins, env);
  ASSERT_EQ(developer.code, 0) << developer.output;
  EXPECT_TRUE(Has(developer.output, "[Console] coins set to 99999")) << developer.output;
}

}  // namespace
