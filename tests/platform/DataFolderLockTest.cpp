#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/DataFolderLock.h"
#include "platform/fs/FileSystem.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Platform::DataFolderLock;
using State = DataFolderLock::State;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Each Take opens the file anew, so a second holder in the same process meets the first one's lock
// as another process would.
TEST(DataFolderLockTest, OneHolderAtATimeUntilItLetsGo) {
  TempDir dir;
  std::optional<DataFolderLock> first = DataFolderLock::Take(dir.Path());
  ASSERT_EQ(first->GetState(), State::Held) << first->Problem();
  EXPECT_TRUE(Platform::IsRegularFile(dir / DataFolderLock::kFileName));
  EXPECT_EQ(DataFolderLock::Take(dir.Path()).GetState(), State::Busy);

  // Moved, it is still held; released, it can be taken again.
  DataFolderLock moved = std::move(*first);
  first.reset();
  EXPECT_EQ(DataFolderLock::Take(dir.Path()).GetState(), State::Busy);
  moved = DataFolderLock::Take(dir / "other");  // another folder's (missing): replaces the first
  EXPECT_EQ(DataFolderLock::Take(dir.Path()).GetState(), State::Held);

  // The start-up's sweep of stale temporaries leaves it alone.
  Platform::RemoveStaleTemporaries(dir.Path());
  EXPECT_TRUE(Platform::IsRegularFile(dir / DataFolderLock::kFileName));
}

// A program the game starts (a browser for the privacy page) does not inherit it, or the lock would
// outlive the game.
TEST(DataFolderLockTest, AStartedProgramDoesNotKeepIt) {
  TempDir dir;
  std::optional<DataFolderLock> lock = DataFolderLock::Take(dir.Path());
  ASSERT_EQ(lock->GetState(), State::Held) << lock->Problem();
  // The pipe's end closes as the child's program starts: until then the child still has the lock.
  int started[2];
  ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  close(started[1]);
  char byte = 0;
  EXPECT_EQ(read(started[0], &byte, 1), 0);
  close(started[0]);
  lock.reset();
  EXPECT_EQ(DataFolderLock::Take(dir.Path()).GetState(), State::Held);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// No lock file can be had: the caller warns and plays on. Nothing waits on a pipe or follows a link.
TEST(DataFolderLockTest, WhatIsNoLockFileIsUnavailable) {
  TempDir dir;
  WriteFile(dir / "file", "a file where the data folder should be");
  const auto inAFile = DataFolderLock::Take(dir / "file");
  EXPECT_EQ(inAFile.GetState(), State::Unavailable);
  EXPECT_NE(inAFile.Problem().find((dir / "file" / DataFolderLock::kFileName).string()), std::string::npos)
      << inAFile.Problem();
  EXPECT_EQ(Platform::ReadFileBounded(dir / "file"), "a file where the data folder should be");

  fs::create_directories(dir / "folder" / DataFolderLock::kFileName);
  const auto aFolder = DataFolderLock::Take(dir / "folder");
  EXPECT_EQ(aFolder.GetState(), State::Unavailable);
  EXPECT_NE(aFolder.Problem().find("cannot be opened"), std::string::npos) << aFolder.Problem();

  fs::create_directories(dir / "pipe");
  ASSERT_EQ(mkfifo((dir / "pipe" / DataFolderLock::kFileName).c_str(), 0644), 0);
  const auto aPipe = DataFolderLock::Take(dir / "pipe");
  EXPECT_EQ(aPipe.GetState(), State::Unavailable);
  EXPECT_NE(aPipe.Problem().find("is not a regular file"), std::string::npos) << aPipe.Problem();

  fs::create_directories(dir / "link");
  fs::create_symlink(dir / "elsewhere", dir / "link" / DataFolderLock::kFileName);
  EXPECT_EQ(DataFolderLock::Take(dir / "link").GetState(), State::Unavailable);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
