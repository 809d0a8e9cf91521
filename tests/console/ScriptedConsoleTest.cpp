/*
 * Runs the game binary as a child process with a scripted console session, then judges it by its
 * exit code, the save file it leaves and its captured output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

using TestSupport::TempDir;

// A headless development run set up in one script line: the key opens the console, the text is
// typed and entered.
TEST(ScriptedConsoleTest, AScriptTypesCommandsIntoTheConsole) {
  TempDir dir;
  TestSupport::WriteFile(
      dir / "script.json",
      R"([{"at": 0.5, "key": "`"}, {"at": 0.6, "text": "coins 500"}, {"at": 0.7, "key": "`"}])");
  // 30 frames of 0.05 s make 1.5 s, well past the last script event at 0.7 s. Both output streams
  // go to one file, which is searched below and printed if the run fails.
  const std::string command = "'" + TestSupport::GameBinary().string() + "' --headless --dev --data-dir '" +
                              (dir / "data").string() + "' --fixed-dt 0.05 --frames 30 --script '" +
                              (dir / "script.json").string() + "' > '" + (dir / "out.txt").string() +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << TestSupport::ReadFile(dir / "out.txt");
  const auto records = nlohmann::json::parse(TestSupport::ReadFile(dir / "data" / "SharedData" / "Common"));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["coin"], 500);
  EXPECT_NE(TestSupport::ReadFile(dir / "out.txt").find("[Console] coins set to 500"), std::string::npos);
}

}  // namespace
