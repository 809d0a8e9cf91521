#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/fs/FileSystem.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

// The real game on data folders an attacker or a broken disk could leave: it starts, warns, keeps
// what it could not read, and goes on.
namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

using TestSupport::RunResult;

// `prefix` runs in the shell before the game and ends in the command that runs it ("exec" or a
// wrapper); the output is collected outside it.
RunResult RunGame(const TempDir& dir, const std::string& args, const std::string& prefix = "exec") {
  const auto out = dir / "output.txt";
  const std::string game = "'" + TestSupport::GameBinary().string() + "' --data-dir '" +
                           (dir / "data").string() + "' --headless --size 270x480 --seed 3 " +
                           (args.find("--fixed-dt") == std::string::npos ? "--fixed-dt 0.02 " : "") +
                           (args.find("--frames") == std::string::npos ? "--frames 20 " : "") + args;
  const auto code = dir / "code.txt";
  const std::string command = "( (" + prefix + " " + game + ") 2>&1; echo $? > '" + code.string() +
                              "') | cat > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return {-1, ReadFile(out)};
  return {std::atoi(ReadFile(code).c_str()), ReadFile(out)};
}

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

std::vector<std::string> Names(const fs::path& folder) { return Platform::ListFiles(folder); }

TEST(HostileDataTest, OverDeepFilesAreKeptAsideAndTheGameGoesOn) {
  TempDir dir;
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  WriteFile(dir / "data/SharedData/Common", deep);
  WriteFile(dir / "data/SaveGame.data", R"({"stage":)" + deep + "}");
  TestSupport::GiveConsent(dir / "data");
  // The saved match is read by the first scene, however long the start-up takes to reach it.
  const auto first = RunGame(dir, "--start-at first-scene");
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("nests deeper"), std::string::npos) << first.output;
  EXPECT_EQ(ReadFile(dir / "data/SaveGame.data.bad"), R"({"stage":)" + deep + "}");
  const auto shared = Names(dir / "data/SharedData");
  ASSERT_FALSE(shared.empty());
  EXPECT_TRUE(std::any_of(shared.begin(), shared.end(), [&](const std::string& name) {
    return name.starts_with("Common.bad-") && ReadFile(dir / "data/SharedData" / name) == deep;
  }));

  // Kept aside means out of the way: the next launch reads none of it.
  const auto second = RunGame(dir, "--start-at first-scene");
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_EQ(second.output.find("nests deeper"), std::string::npos) << second.output;
}

TEST(HostileDataTest, StaleTemporariesAreGoneAfterTheNextStart) {
  TempDir dir;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string tail = ".tmp." + std::to_string(dead) + ".0";
  WriteFile(dir / ("data/.SaveGame.data" + tail), "torn");
  WriteFile(dir / ("data/SharedData/.Common" + tail), "torn");
  const auto run = RunGame(dir, "");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_FALSE(fs::exists(dir / ("data/.SaveGame.data" + tail)));
  EXPECT_FALSE(fs::exists(dir / ("data/SharedData/.Common" + tail)));
}

// Files that cannot be written are reported once each, and the game plays on.
TEST(HostileDataTest, UnwritableFilesAreReportedAndTheGamePlaysOn) {
  TempDir dir;
  fs::create_directories(dir / "data/SharedData/Common");
  const auto folder = RunGame(dir, "--dev --scene MainGame");
  ASSERT_EQ(folder.code, 0) << folder.output;
  EXPECT_EQ(Count(folder.output, "Common was not loaded: it is not a file"), 1u) << folder.output;
  EXPECT_EQ(Count(folder.output, "SharedData/Common cannot be written"), 1u) << folder.output;

  const auto screenshot = RunGame(dir, "--screenshot /dev/full");
  ASSERT_EQ(screenshot.code, 0) << screenshot.output;
  EXPECT_NE(screenshot.output.find("/dev/full cannot be written"), std::string::npos) << screenshot.output;
  EXPECT_EQ(screenshot.output.find("written to /dev/full"), std::string::npos) << screenshot.output;
}

// Disk trouble: the game plays for itself, so that it saves the match and the player record again
// and again; it keeps running, warns once per file, never destroys the last good save, and saves
// again once the trouble is gone.
const std::string kPlay = "--scene MainGame --dev --autoplay greedy --fixed-dt 0.05 --frames 160";

bool CanMountPrivately() { return geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0; }

void ExpectWarnedOncePerFile(const std::string& output) {
  std::map<std::string, int> warnings;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto file = line.find("File ");
    const auto end = line.find(" cannot be written");
    if (file != std::string::npos && end != std::string::npos && end > file)
      ++warnings[line.substr(file + 5, end - file - 5)];
  }
  EXPECT_FALSE(warnings.empty()) << output;
  for (const auto& [file, count] : warnings) EXPECT_EQ(count, 1) << file;
}

struct GoodSave {
  std::string match;
  std::string record;
};

GoodSave PlayAGoodSave(const TempDir& dir) {
  const auto run = RunGame(dir, kPlay);
  EXPECT_EQ(run.code, 0) << run.output;
  GoodSave saved{ReadFile(dir / "data/SaveGame.data"), ReadFile(dir / "data/SharedData/Common")};
  EXPECT_FALSE(saved.match.empty());
  EXPECT_FALSE(saved.record.empty());
  return saved;
}

void ExpectTheNextSaveSucceeds(const TempDir& dir, const GoodSave& before) {
  const auto run = RunGame(dir, kPlay);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("cannot be written"), std::string::npos) << run.output;
  const std::string match = ReadFile(dir / "data/SaveGame.data");
  EXPECT_NE(match, before.match);
  EXPECT_TRUE(nlohmann::json::accept(match)) << match;
}

// As root a tiny tmpfs, filled up, over the data folder; else the file-size limit.
TEST(HostileDataTest, AFullDiskKeepsTheLastGoodSave) {
  TempDir dir;
  const GoodSave good = PlayAGoodSave(dir);
  RunResult full;
  if (CanMountPrivately()) {
    // What the game left on the tmpfs is copied out to "kept", which then stands for the data folder.
    // The tmpfs holds the art cache too, before the filler takes the rest.
    const std::string data = (dir / "data").string();
    const std::string kept = (dir / "kept").string();
    WriteFile(dir / "full.sh", "cp -a '" + data + "' '" + kept + "' && mount -t tmpfs -o size=32m tmpfs '" +
                                   data + "' && cp -a '" + kept + "/.' '" + data + "/' || exit 9\n" +
                                   "cat /dev/zero > '" + data + "/filler' 2>/dev/null\n\"$@\"; code=$?\n" +
                                   "rm -rf '" + kept + "' '" + data + "/filler'; cp -a '" + data + "' '" +
                                   kept + "'; exit $code\n");
    full = RunGame(dir, kPlay, "exec unshare -m sh '" + (dir / "full.sh").string() + "'");
    fs::remove_all(dir / "data");
    fs::rename(dir / "kept", dir / "data");
  } else {
    full = RunGame(dir, kPlay, "trap '' XFSZ; ulimit -f 2; exec");
  }
  ASSERT_EQ(full.code, 0) << full.output;
  ExpectWarnedOncePerFile(full.output);
  EXPECT_EQ(ReadFile(dir / "data/SaveGame.data"), good.match);
  for (const auto& name : Names(dir / "data")) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
  ExpectTheNextSaveSucceeds(dir, good);
}

// Needs a private read-only mount, which only root can make.
TEST(HostileDataTest, AReadOnlyDataFolderKeepsItsFiles) {
  if (!CanMountPrivately()) GTEST_SKIP() << "a read-only mount needs root and unshare -m";
  TempDir dir;
  const GoodSave good = PlayAGoodSave(dir);
  const std::string data = (dir / "data").string();
  WriteFile(dir / "read-only.sh", "mount --bind '" + data + "' '" + data + "' && mount -o remount,ro,bind '" +
                                      data + "' && exec \"$@\"\n");
  const auto run = RunGame(dir, kPlay, "exec unshare -m sh '" + (dir / "read-only.sh").string() + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  ExpectWarnedOncePerFile(run.output);
  EXPECT_EQ(Count(run.output, "prefs.sqlite cannot be written"), 1u) << run.output;
  EXPECT_EQ(run.output.find("moved aside"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir / "data/SaveGame.data"), good.match);
  EXPECT_EQ(ReadFile(dir / "data/SharedData/Common"), good.record);
  ExpectTheNextSaveSucceeds(dir, good);
}

// One bad byte in the player record costs the last change, not the player: the previous generation
// kept beside it loads instead.
TEST(HostileDataTest, OneBadByteInThePlayerRecordLoadsItsPreviousGeneration) {
  TempDir dir;
  const GoodSave good = PlayAGoodSave(dir);
  const auto previous = nlohmann::json::parse(ReadFile(dir / "data/SharedData/.Common.previous"));
  // Unlike a new player's, it holds the match played.
  ASSERT_EQ(previous[0]["matchRecords"].size(), 1u) << previous;
  std::string bad = good.record;
  bad[bad.find("\"coin\"") + 6] = ';';
  WriteFile(dir / "data/SharedData/Common", bad);
  TestSupport::GiveConsent(dir / "data");

  const auto run = RunGame(dir, "--start-at first-scene");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(Count(run.output, "previous generation"), 1u) << run.output;
  const auto loaded = nlohmann::json::parse(ReadFile(dir / "data/SharedData/Common"));
  // The saved match, continued, brings its own score to the match record.
  EXPECT_EQ(loaded[0]["matchRecords"].size(), 1u) << loaded;
  for (const char* field : {"coin", "totalPlayedStage", "maxStage", "powerupQuantities"})
    EXPECT_EQ(loaded[0][field], previous[0][field]) << field;
}

TEST(HostileDataTest, ADataFolderThatIsAFileIsLeftAlone) {
  TempDir dir;
  WriteFile(dir / "data", "a file where the data folder should be");
  const auto run = RunGame(dir, kPlay);
  ASSERT_EQ(run.code, 0) << run.output;
  ExpectWarnedOncePerFile(run.output);
  EXPECT_EQ(ReadFile(dir / "data"), "a file where the data folder should be");
  fs::remove(dir / "data");
  ExpectTheNextSaveSucceeds(dir, GoodSave{});
}

}  // namespace
