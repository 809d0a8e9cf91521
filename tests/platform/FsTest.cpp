#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>

#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;
using TestSupport::LogCapture;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

TEST(FileSystemTest, FoldersListingAndDelete) {
  TempDir dir;
  ASSERT_TRUE(CreateFolders(dir / "a/b/c"));
  EXPECT_TRUE(IsFolder(dir / "a/b/c"));
  WriteFile(dir / "a/zeta", "z");
  WriteFile(dir / "a/Alpha", "A");
  WriteFile(dir / "a/.hidden", "h");
  WriteFile(dir / "a/beta", "b");

  // Sorted by name, files only: the sub-folder "b" is not listed.
  EXPECT_EQ(ListFiles(dir / "a"), (std::vector<std::string>{".hidden", "Alpha", "beta", "zeta"}));
  EXPECT_TRUE(ListFiles(dir / "missing").empty());

  EXPECT_TRUE(IsRegularFile(dir / "a/beta"));
  EXPECT_TRUE(DeleteFile(dir / "a/beta"));
  EXPECT_FALSE(FileExists(dir / "a/beta"));
  EXPECT_TRUE(DeleteFile(dir / "a/beta"));  // already gone is fine

  // A file where a folder should be: creation fails without throwing.
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(CreateFolders(dir / "plain/sub"));
}

TEST(FileSystemTest, ReadIsBoundedAndWarnsNamingTheFile) {
  TempDir dir;
  WriteFile(dir / "small", "12345");
  EXPECT_EQ(ReadFileBounded(dir / "small", 5), "12345");

  LogCapture log;
  EXPECT_EQ(ReadFileBounded(dir / "small", 4), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Warning, (dir / "small").string()), 1);

  log.Clear();
  EXPECT_EQ(ReadFileBounded(dir / "absent"), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  EXPECT_EQ(ReadFileBounded(dir / "absent", kDefaultReadLimit, false), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Warning, "absent"), 1);

  log.Clear();
  EXPECT_EQ(ReadFileBounded(dir.Path()), std::nullopt);  // a folder
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(FileSystemTest, QuietReadSaysWhyItGaveNothing) {
  TempDir dir;
  WriteFile(dir / "small", "12345");
  LogCapture log;
  EXPECT_EQ(ReadFileWithin(dir / "small", 5).bytes, "12345");
  const std::pair<std::filesystem::path, ReadFailure> cases[] = {{dir / "absent", ReadFailure::Missing},
                                                                 {dir.Path(), ReadFailure::NotAFile},
                                                                 {dir / "small", ReadFailure::TooLarge}};
  for (const auto& [path, failure] : cases) {
    const FileRead read = ReadFileWithin(path, 4);
    EXPECT_EQ(read.bytes, std::nullopt) << path;
    EXPECT_EQ(read.failure, failure) << path;
    EXPECT_NE(read.description.find(path.string()), std::string::npos) << read.description;
  }
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(FileSystemTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  TempDir dir;
  for (bool sync : {true, false}) {
    ASSERT_TRUE(AtomicWrite(dir / "f", "old", sync));
    ASSERT_TRUE(AtomicWrite(dir / "f", std::string("new\0bytes", 9), sync));
    EXPECT_EQ(ReadFile(dir / "f"), std::string("new\0bytes", 9));
  }
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"f"});

  LogCapture log;
  EXPECT_FALSE(AtomicWrite(dir / "no/such/folder/f", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "no/such/folder/f"), 1);
  // A folder in the way of the rename: the write fails and its temporary file is removed.
  ASSERT_TRUE(CreateFolders(dir / "taken"));
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"f"});
}

TEST(FileSystemTest, WriteThatFailsHalfWayKeepsTheOldFileWhole) {
  TempDir dir;
  const std::string old(3000, 'o');
  ASSERT_TRUE(AtomicWrite(dir / "f", old));

  // The file size limit makes the kernel refuse the write part of the way through.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  LogCapture log;
  const bool written = AtomicWrite(dir / "f", std::string(100000, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(log.Count(LogLevel::Warning, (dir / "f").string()), 1);
  EXPECT_EQ(ReadFile(dir / "f"), old);
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"f"});
}

// A disk that stays full warns once per file; the next good write says so and the warning can come
// again.
TEST(FileSystemTest, RepeatedFailuresOfOneFileWarnOnce) {
  TempDir dir;
  ASSERT_TRUE(CreateFolders(dir / "taken"));
  LogCapture log;
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "taken"), 1);
  ASSERT_TRUE(DeleteFile(dir / "taken"));
  EXPECT_TRUE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Info, "written again"), 1);
  ASSERT_TRUE(DeleteFile(dir / "taken"));
  ASSERT_TRUE(CreateFolders(dir / "taken"));
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "taken"), 2);
}

TEST(FileSystemTest, DirectWriteReportsAFullDevice) {
  TempDir dir;
  EXPECT_TRUE(WriteWhole(dir / "f", "bytes"));
  EXPECT_EQ(ReadFile(dir / "f"), "bytes");
  LogCapture log;
  EXPECT_FALSE(WriteWhole("/dev/full", std::string(100000, 'x')));
  EXPECT_EQ(log.Count(LogLevel::Warning, "/dev/full"), 1);
  EXPECT_FALSE(WriteWhole(dir / "no/such/f", "x"));
}

// Temporaries of writers that died before their rename go; a live writer's and other files stay.
TEST(FileSystemTest, StaleTemporariesAreRemoved) {
  TempDir dir;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string live = std::to_string(getppid());
  WriteFile(dir / fmt::format(".SaveGame.data.tmp.{}.0", dead), "torn");
  WriteFile(dir / fmt::format("SharedData/.Common.tmp.{}.3", dead), "torn");
  WriteFile(dir / (".Common.tmp." + live + ".1"), "in flight");
  WriteFile(dir / ".Common.tmp.x.1", "not ours");
  WriteFile(dir / "SaveGame.data", "kept");
  EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 2);
  EXPECT_EQ(ListFiles(dir.Path()),
            (std::vector<std::string>{".Common.tmp." + live + ".1", ".Common.tmp.x.1", "SaveGame.data"}));
  EXPECT_TRUE(ListFiles(dir / "SharedData").empty());
}

TEST(FileSystemTest, DataFolderSetGetReset) {
  TempDir dir;
  DataFolder::Set(dir / "data");
  EXPECT_EQ(DataFolder::Get(), dir / "data");
  EXPECT_TRUE(IsFolder(dir / "data"));
  // Without a folder set, the platform default is used (kept inside the test's folder here).
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  DataFolder::Reset();
  EXPECT_EQ(DataFolder::Get(), dir / "xdg/Tessel/Tessel");
  EXPECT_TRUE(IsFolder(dir / "xdg/Tessel/Tessel"));
  if (oldXdg)
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  DataFolder::Reset();
}
