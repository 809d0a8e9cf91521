#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::TempDir;

// A development run whose console is opened and given `lines`, one after another.
TestSupport::RunResult RunConsole(const TempDir& dir, const fs::path& data, const std::string& lines,
                                  const std::string& env = "") {
  TestSupport::WriteFile(dir / "script.json", R"([{"at": 0.3, "key": "`"})" + lines + "]");
  return TestSupport::RunShell(
      env + " '" + TestSupport::GameBinary().string() + "' --headless --dev --data-dir '" + data.string() +
          "' --fixed-dt 0.05 --frames 40 --script '" + (dir / "script.json").string() + "'",
      dir / "out.txt");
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
  if (fs::exists(data / "SharedData" / "Common")) {
    for (const auto& record : nlohmann::json::parse(TestSupport::ReadFile(data / "SharedData" / "Common"))) {
      EXPECT_NE(record.value("coin", 0), 500);
    }
  }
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

}  // namespace
