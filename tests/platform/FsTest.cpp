#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
  // The files are created out of name order, so creation order cannot pass for a sorted listing.
  WriteFile(dir / "a/zeta", "z");
  WriteFile(dir / "a/Alpha", "A");
  WriteFile(dir / "a/.hidden", "h");
  WriteFile(dir / "a/beta", "b");

  // Sorted by name, files only: the sub-folder "b" is not listed.
  EXPECT_EQ(ListFiles(dir / "a"), (std::vector<std::string>{".hidden", "Alpha", "beta", "zeta"}));
  // A folder that does not exist lists as empty, so a caller cannot tell it from an empty one by
  // this result.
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
  // The limit is inclusive: five bytes pass a limit of 5, while a limit of 4 gives nothing at all
  // instead of the first four bytes.
  EXPECT_EQ(ReadFileBounded(dir / "small", 5), "12345");

  LogCapture log;
  EXPECT_EQ(ReadFileBounded(dir / "small", 4), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Warning, (dir / "small").string()), 1);

  log.Clear();
  EXPECT_EQ(ReadFileBounded(dir / "absent"), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  // A missing file is silent by default; passing false as the third argument turns the warning on.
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
  // All three cases are read with a limit of 4. Only "small", with its five bytes, gets as far as
  // being too large; the other two fail for what the path is.
  const std::pair<std::filesystem::path, ReadFailure> cases[] = {{dir / "absent", ReadFailure::Missing},
                                                                 {dir.Path(), ReadFailure::NotAFile},
                                                                 {dir / "small", ReadFailure::TooLarge}};
  for (const auto& [path, failure] : cases) {
    const FileRead read = ReadFileWithin(path, 4);
    EXPECT_EQ(read.bytes, std::nullopt) << path;
    EXPECT_EQ(read.failure, failure) << path;
    // The quiet read logs nothing itself, so its description has to carry the path for a caller
    // that wants to report the failure.
    EXPECT_NE(read.description.find(path.string()), std::string::npos) << read.description;
  }
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(FileSystemTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  TempDir dir;
  for (bool sync : {true, false}) {
    ASSERT_TRUE(AtomicWrite(dir / "f", "old", sync));
    // The explicit length of 9 keeps the NUL and the five letters after it; built from the literal
    // alone, the string would end at "new".
    ASSERT_TRUE(AtomicWrite(dir / "f", std::string("new\0bytes", 9), sync));
    EXPECT_EQ(ReadFile(dir / "f"), std::string("new\0bytes", 9));
  }
  // Listings include dot files, so a temporary file left by one of the four writes would show up
  // here.
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"f"});

  LogCapture log;
  EXPECT_FALSE(AtomicWrite(dir / "no/such/folder/f", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "no/such/folder/f"), 1);
  // A folder in the way of the rename: the write fails and its temporary file is removed.
  ASSERT_TRUE(CreateFolders(dir / "taken"));
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"f"});
}

// The old 3000 bytes fit under the 4096 byte limit and the new 100000 do not, so the failure comes
// after the write has begun. SIGXFSZ is ignored meanwhile, because its default action would end
// the test process; ignored, the write returns an error instead.
TEST(FileSystemTest, WriteThatFailsHalfWayKeepsTheOldFileWhole) {
  TempDir dir;
  const std::string old(3000, 'o');
  ASSERT_TRUE(AtomicWrite(dir / "f", old));

  // The file size limit makes the kernel refuse the write part of the way through.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // special rights.
  tight.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  LogCapture log;
  const bool written = AtomicWrite(dir / "f", std::string(100000, 'n'));
  // Limit and signal handler belong to the whole process, so both are put back before the checks,
  // which may return early or write output of their own.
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
  // The folder named "taken" blocks the rename, so both writes fail in the same way and only the
  // first is logged.
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "taken"), 1);
  // DeleteFile also removes this empty folder, which clears the way for the write that follows.
  ASSERT_TRUE(DeleteFile(dir / "taken"));
  EXPECT_TRUE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Info, "written again"), 1);
  ASSERT_TRUE(DeleteFile(dir / "taken"));
  ASSERT_TRUE(CreateFolders(dir / "taken"));
  // The log is not cleared in between: a count of 2 means the good write ended the silence for
  // this file.
  EXPECT_FALSE(AtomicWrite(dir / "taken", "x"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "taken"), 2);
}

TEST(FileSystemTest, DirectWriteReportsAFullDevice) {
  TempDir dir;
  EXPECT_TRUE(WriteWhole(dir / "f", "bytes"));
  EXPECT_EQ(ReadFile(dir / "f"), "bytes");
  LogCapture log;
  // /dev/full opens normally and refuses the bytes with "no space left", so this failure comes
  // from writing, while the missing folder below already fails at opening.
  EXPECT_FALSE(WriteWhole("/dev/full", std::string(100000, 'x')));
  EXPECT_EQ(log.Count(LogLevel::Warning, "/dev/full"), 1);
  EXPECT_FALSE(WriteWhole(dir / "no/such/f", "x"));
}

// Temporaries of writers that died before their rename go; a live writer's and other files stay.
TEST(FileSystemTest, StaleTemporariesAreRemoved) {
  TempDir dir;
  // The child exists only to supply a process number that is no longer in use. It leaves by _exit
  // so that it runs none of the exit handlers copied from the parent.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an exited child stays in the process table and its number could still
  // pass for a live one.
  waitpid(dead, nullptr, 0);
  // The parent process is certainly running and is not this process, so its number stands for
  // another live writer.
  const std::string live = std::to_string(getppid());
  WriteFile(dir / fmt::format(".SaveGame.data.tmp.{}.0", dead), "torn");
  WriteFile(dir / fmt::format("SharedData/.Common.tmp.{}.3", dead), "torn");
  WriteFile(dir / (".Common.tmp." + live + ".1"), "in flight");
  WriteFile(dir / ".Common.tmp.x.1", "not ours");
  WriteFile(dir / "SaveGame.data", "kept");
  // The two are the dead writer's files, one of them in a sub-folder. The name with "x" in place
  // of a process number does not match and stays.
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
  // The text is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  DataFolder::Reset();
  EXPECT_EQ(DataFolder::Get(), dir / "xdg/Tessel/Tessel");
  EXPECT_TRUE(IsFolder(dir / "xdg/Tessel/Tessel"));
  // The old pointer serves only to tell "was not set" from "was set to empty", which the saved
  // copy cannot.
  if (oldXdg)
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  // Forgets the path inside the temporary folder, which is deleted when the test ends.
  DataFolder::Reset();
}

// A pipe, a folder or a link where a file should be: refused at once, never waited on.
TEST(FileSystemTest, OnlyRegularFilesAreReadOrAppendedTo) {
  TempDir dir;
  WriteFile(dir / "target", "kept");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  struct Case {
    const char* name;
    bool readable;
  };
  for (const Case& c : {Case{"fifo", false}, Case{"folder", false}, Case{"link", true}}) {
    SCOPED_TRACE(c.name);
    const auto read = ReadFileWithin(dir / c.name, 1024);
    EXPECT_EQ(read.bytes.has_value(), c.readable);
    if (!c.readable) {
      EXPECT_EQ(read.failure, ReadFailure::NotAFile);
    }
    std::string why;
    EXPECT_FALSE(AppendToFile(dir / c.name, "more", why));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(ReadFile(dir / "target"), "kept");
  std::string why;
  EXPECT_TRUE(AppendToFile(dir / "new", "a", why)) << why;
  EXPECT_TRUE(AppendToFile(dir / "new", "b", why)) << why;
  EXPECT_EQ(ReadFile(dir / "new"), "ab");
  EXPECT_EQ(RegularFileSize(dir / "new"), 2u);
  EXPECT_FALSE(RegularFileSize(dir / "link"));
}

// A folder of the data folder that links out of it: nothing is written, made, moved or removed there.
TEST(FileSystemTest, NothingGoesThroughALinkOutOfTheDataFolder) {
  TempDir dir;
  DataFolder::Set(dir / "data");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_directories(dir / "data/Cache");
  std::filesystem::create_symlink(dir / "outside", dir / "data/Cache/art");
  WriteFile(dir / "outside/old.bin", "theirs");
  LogCapture log;
  EXPECT_FALSE(AtomicWrite(dir / "data/Cache/art/art.bin", "ours"));
  EXPECT_FALSE(SetFile(dir / "data/Cache/art/sub/art.bin", "ours", false));
  EXPECT_FALSE(CreateFolders(dir / "data/Cache/art/sub"));
  std::string why;
  EXPECT_FALSE(AppendToFile(dir / "data/Cache/art/log", "ours", why));
  EXPECT_FALSE(DeleteFile(dir / "data/Cache/art/old.bin"));
  EXPECT_FALSE(MoveAside(dir / "data/Cache/art/old.bin", ".bad", why));
  EXPECT_FALSE(WriteWhole(dir / "data/Cache/art/shot.png", "ours"));
  EXPECT_EQ(ListFiles(dir / "outside"), std::vector<std::string>{"old.bin"});
  EXPECT_FALSE(IsFolder(dir / "outside/sub"));
  EXPECT_GE(log.Count(LogLevel::Warning, "symbolic link out of the data folder"), 1);

  // A link that stays inside, and paths outside the data folder, are written as ever.
  std::filesystem::create_directories(dir / "data/Real");
  std::filesystem::create_symlink(dir / "data/Real", dir / "data/Inside");
  EXPECT_TRUE(AtomicWrite(dir / "data/Inside/file", "ours"));
  EXPECT_EQ(ReadFile(dir / "data/Real/file"), "ours");
  EXPECT_TRUE(AtomicWrite(dir / "outside/new.bin", "ours"));
  DataFolder::Reset();
}

TEST(LogFileTest, APipeInPlaceOfTheLogFileIsLeftOutWithOneWarning) {
  TempDir dir;
  std::filesystem::create_directories(dir / "logs");
  ASSERT_EQ(::mkfifo((dir / "logs/tessel.log").c_str(), 0644), 0);
  LogCapture log;
  Log::AttachFile(dir.Path());
  Log::Info("after the pipe");
  Log::DetachFile();
  EXPECT_EQ(log.Count(LogLevel::Warning, "tessel.log is not used: it is not a regular file"), 1);
  EXPECT_TRUE(log.Contains("after the pipe"));
}

TEST(LogFileTest, TheLogFileRotatesAndKeepsEveryLineOnDisk) {
  TempDir dir;
  Log::AttachFile(dir.Path());
  Log::Info("first line");
  // Written at once: nothing waits in a buffer for a flush that a kill never makes.
  EXPECT_NE(ReadFile(dir / "logs/tessel.log").find("first line"), std::string::npos);
  const std::string filler(1000, 'x');
  {
    LogCapture quiet;
    for (int i = 0; i < 1100; ++i) Log::Info(filler);
  }
  Log::DetachFile();
  EXPECT_LE(std::filesystem::file_size(dir / "logs/tessel.log"), 1024u * 1024u);
  EXPECT_NE(ReadFile(dir / "logs/tessel.1.log").find("first line"), std::string::npos);
}
