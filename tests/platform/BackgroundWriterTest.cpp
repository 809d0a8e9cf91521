#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;
using TestSupport::LogCapture;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {

// Stands in for the disk: records each job and holds the writer inside the first one until opened,
// so that the test can queue behind a busy writer.
class GatedDisk {
 public:
  BackgroundWriter::Perform Perform() {
    return [this](const BackgroundWriter::Job& job) {
      std::unique_lock lock(_mutex);
      _started = true;
      _changed.notify_all();
      _changed.wait(lock, [this] { return _open; });
      _done.push_back(job.path.filename().string() + (job.remove ? " removed" : "=" + job.bytes));
      return job.path.filename() != "fails";
    };
  }
  void WaitUntilBusy() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _started; });
  }
  void Open() {
    std::lock_guard lock(_mutex);
    _open = true;
    _changed.notify_all();
  }
  std::vector<std::string> Done() {
    std::lock_guard lock(_mutex);
    return _done;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _started = false, _open = false;
  std::vector<std::string> _done;
};

}  // namespace

TEST(BackgroundWriterTest, KeepsOrderAndTheLatestSnapshotReplacesAQueuedOne) {
  GatedDisk disk;
  BackgroundWriter writer(disk.Perform());
  writer.Write("first", "1");
  disk.WaitUntilBusy();  // "first" is being written; everything below queues behind it
  writer.Write("a", "old");
  writer.Write("b", "1");
  writer.Write("a", "new");  // replaces the queued "old" and moves behind "b"
  writer.Delete("b");        // replaces the queued write of "b"
  writer.Write("c", "1");
  disk.Open();
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(disk.Done(), (std::vector<std::string>{"first=1", "a=new", "b removed", "c=1"}));
}

TEST(BackgroundWriterTest, FlushReportsAFailureOnce) {
  GatedDisk disk;
  disk.Open();
  BackgroundWriter writer(disk.Perform());
  writer.Write("fails", "x");
  writer.Write("fine", "y");
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(disk.Done().size(), 2u);  // a failure does not stop the jobs behind it
  EXPECT_TRUE(writer.Flush());        // reported once
}

TEST(BackgroundWriterTest, FilesAreWholeAfterAFlushAndOnDestruction) {
  TempDir dir;
  {
    BackgroundWriter writer;
    for (int i = 0; i < 50; ++i) writer.Write(dir / "SaveGame.data", std::string(1000, char('a' + i % 26)));
    writer.Write(dir / "gone", "x");
    writer.Delete(dir / "gone");
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(ReadFile(dir / "SaveGame.data"), std::string(1000, char('a' + 49 % 26)));
    EXPECT_FALSE(FileExists(dir / "gone"));
    EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"SaveGame.data"});  // no temporary left
    writer.Write(dir / "last", "queued at the end");
  }
  EXPECT_EQ(ReadFile(dir / "last"), "queued at the end");
}

TEST(BackgroundWriterTest, AWriteThatCannotHappenFailsWithAWarning) {
  TempDir dir;
  TestSupport::WriteFile(dir / "plain", "a file where the folder should be");
  LogCapture log;
  BackgroundWriter writer;
  writer.Write(dir / "plain/SaveGame.data", "x");
  EXPECT_FALSE(writer.Flush());
  EXPECT_TRUE(log.Contains("SaveGame.data"));
}
