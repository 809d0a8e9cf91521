#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "support/Consent.h"
#include "support/TempDir.h"

// The real game on data folders an attacker or a broken disk could leave: it starts, warns, keeps
// what it could not read, and goes on.
namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

struct RunResult {
  int code;
  std::string output;
};

// `prefix` runs in the shell before the game and ends in the command that runs it ("exec" or a
// wrapper); the output is collected outside it.
RunResult RunGame(const TempDir& dir, const std::string& args, const std::string& prefix = "exec",
                  const fs::path& dataDir = {}) {
  const auto out = dir / "output.txt";
  const std::string game = "'" + TestSupport::GameBinary().string() + "' --data-dir '" +
                           (dataDir.empty() ? (dir / "data") : dataDir).string() +
                           "' --headless --size 270x480 --fixed-dt 0.02 --seed 3 " +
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
  const auto first = RunGame(dir, "");
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("nests deeper"), std::string::npos) << first.output;
  EXPECT_EQ(ReadFile(dir / "data/SaveGame.data.bad"), R"({"stage":)" + deep + "}");
  const auto shared = Names(dir / "data/SharedData");
  ASSERT_FALSE(shared.empty());
  EXPECT_TRUE(std::any_of(shared.begin(), shared.end(), [&](const std::string& name) {
    return name.starts_with("Common.bad-") && ReadFile(dir / "data/SharedData" / name) == deep;
  }));

  // Kept aside means out of the way: the next launch reads none of it.
  const auto second = RunGame(dir, "");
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

  WriteFile(dir / "file", "a file where the data folder should be");
  const auto notAFolder = RunGame(dir, "--dev --scene MainGame", "", dir / "file");
  ASSERT_EQ(notAFolder.code, 0) << notAFolder.output;
  EXPECT_EQ(ReadFile(dir / "file"), "a file where the data folder should be");
}

// A full disk (here the file-size limit): the saved match is not written, once warned, and leaves
// no temporary; once space returns the next save succeeds.
TEST(HostileDataTest, AFullDiskWarnsOnceAndTheNextSaveAfterItSucceeds) {
  TempDir dir;
  const auto full = RunGame(dir, "--dev --scene MainGame --frames 40", "trap '' XFSZ; ulimit -f 2; exec");
  ASSERT_EQ(full.code, 0) << full.output;
  EXPECT_EQ(Count(full.output, "SaveGame.data cannot be written"), 1u) << full.output;
  EXPECT_FALSE(fs::exists(dir / "data/SaveGame.data"));
  for (const auto& name : Names(dir / "data")) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;

  const auto roomy = RunGame(dir, "--dev --scene MainGame");
  ASSERT_EQ(roomy.code, 0) << roomy.output;
  EXPECT_TRUE(fs::exists(dir / "data/SaveGame.data"));
}

// Needs a private read-only mount, which only root can make.
TEST(HostileDataTest, AReadOnlyDataFolderKeepsItsFiles) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "a read-only mount needs root and unshare -m";
  TempDir dir;
  const auto first = RunGame(dir, "--dev --scene MainGame");
  ASSERT_EQ(first.code, 0) << first.output;
  const std::string saved = ReadFile(dir / "data/SaveGame.data");
  const std::string common = ReadFile(dir / "data/SharedData/Common");
  ASSERT_FALSE(saved.empty());
  const std::string data = (dir / "data").string();
  WriteFile(dir / "read-only.sh", "mount --bind '" + data + "' '" + data + "' && mount -o remount,ro,bind '" +
                                      data + "' && exec \"$@\"\n");
  const auto run =
      RunGame(dir, "--frames 40", "exec unshare -m sh '" + (dir / "read-only.sh").string() + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(ReadFile(dir / "data/SaveGame.data"), saved);
  EXPECT_EQ(ReadFile(dir / "data/SharedData/Common"), common);
}

}  // namespace
