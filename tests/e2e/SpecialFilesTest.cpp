#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/fs/FileSystem.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

// The real game with pipes and links where its files should be: it never waits on them, never
// writes through them, warns once and plays on.
namespace {

namespace fs = std::filesystem;
using TestSupport::RunResult;
using TestSupport::TempDir;

// A development run that opens the saved match and clears its first stage from the console, which
// logs the "new_stage" event. A run that blocks is killed, so that it fails rather than hangs.
RunResult PlayAStage(const TempDir& dir) {
  std::string script = R"([{"at": 0.1, "key": "`"}, {"at": 0.2, "text": "timescale 4"})";
  for (int quarter = 2; quarter <= 24; ++quarter)
    script += R"(, {"at": )" + std::to_string(quarter / 4.0) + R"(, "text": "win"})";
  script += "]";
  TestSupport::WriteFile(dir / "play.json", script);
  TestSupport::WriteFile(dir / "data/SaveGame.data", "{}");
  TestSupport::GiveConsent(dir / "data");
  return TestSupport::RunShell("timeout -s KILL 120 '" + TestSupport::GameBinary().string() +
                                   "' --data-dir '" + (dir / "data").string() +
                                   "' --headless --size 270x480 --fixed-dt 0.02 --seed 3 --dev"
                                   " --start-at first-scene --frames 400 --script '" +
                                   (dir / "play.json").string() + "'",
                               dir / "output.txt");
}

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST(SpecialFilesTest, APipeInPlaceOfTheEventFileOrTheLogFileIsLeftOutWithOneWarning) {
  for (const char* file : {"Analytics/events.jsonl", "logs/tessel.log"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    fs::create_directories((dir / "data" / file).parent_path());
    ASSERT_EQ(::mkfifo((dir / "data" / file).c_str(), 0644), 0);
    const RunResult run = PlayAStage(dir);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_GE(Count(run.output, "[Console] stage cleared"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, fs::path(file).filename().string() + " is not"), 1u) << run.output;
    EXPECT_FALSE(Platform::IsRegularFile(dir / "data" / file));
  }
}

TEST(SpecialFilesTest, TheArtCacheIsNotWrittenThroughALinkOutOfTheDataFolder) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "data/Cache");
  fs::create_symlink(dir / "outside", dir / "data/Cache/art");
  TestSupport::GiveConsent(dir / "data");
  const RunResult run = TestSupport::RunShell(
      "timeout -s KILL 120 '" + TestSupport::GameBinary().string() + "' --data-dir '" +
          (dir / "data").string() +
          "' --headless --size 270x480 --fixed-dt 0.02 --seed 3 --start-at first-scene --frames 5",
      dir / "output.txt");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(fs::is_empty(dir / "outside")) << run.output;
  EXPECT_NE(run.output.find("symbolic link out of the data folder"), std::string::npos) << run.output;
}

}  // namespace
