#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/CommandLine.h"
#include "console/CommandRegistry.h"
#include "console/DataFolderReset.h"
#include "console/FrameTimes.h"
#include "console/LogRing.h"
#include "console/LogView.h"
#include "platform/fs/DataFolderLock.h"
#include "platform/fs/FileSystem.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel::Console;
using Platform::LogLevel;

TEST(LogRingTest, KeepsTheLastLinesAndSplitsMessages) {
  LogRing ring;
  for (int i = 1; i <= 2001; ++i) ring.Add(LogLevel::Info, "line " + std::to_string(i));
  auto lines = ring.Lines();
  ASSERT_EQ(lines.size(), LogRing::kCapacity);
  EXPECT_EQ(lines.front().text, "line 2");
  EXPECT_EQ(lines.back().text, "line 2001");
  EXPECT_EQ(ring.Total(), 2001u);

  ring.Add(LogLevel::Warning, "v3 \r\n0 1\n2 3");
  lines = ring.Lines();
  EXPECT_EQ(lines.size(), LogRing::kCapacity);
  EXPECT_EQ(lines[lines.size() - 3].text, "v3 ");
  EXPECT_EQ(lines.back().text, "2 3");
  EXPECT_EQ(lines.back().level, LogLevel::Warning);
}

TEST(LogViewTest, FiltersByLevelAndTextAndKeepsAScrolledViewInPlace) {
  LogRing ring;
  for (int i = 0; i < 30; ++i)
    ring.Add(i % 3 == 0 ? LogLevel::Warning : LogLevel::Info, "[VAD] ad " + std::to_string(i));
  ring.Add(LogLevel::Error, "Load File: broken");
  LogView view;
  view.SetFilter(LogLevel::Warning, "");
  view.Update(ring.Lines());
  EXPECT_EQ(view.MatchingCount(), 11u);  // ten warnings and the error
  view.SetFilter(LogLevel::Debug, "load FILE");
  view.Update(ring.Lines());
  ASSERT_EQ(view.Visible(5).size(), 1u);
  EXPECT_EQ(view.Visible(5)[0].text, "Load File: broken");

  view.SetFilter(LogLevel::Debug, "");
  view.Update(ring.Lines());
  EXPECT_TRUE(view.Following());
  view.Scroll(4, 10);
  EXPECT_EQ(view.Visible(10).back().text, "[VAD] ad 26");
  // New lines arrive below a scrolled view; it stays on its lines.
  ring.Add(LogLevel::Info, "new");
  view.Update(ring.Lines());
  EXPECT_EQ(view.Visible(10).back().text, "[VAD] ad 26");
  // It can not scroll past the oldest line, nor below the newest.
  view.Scroll(1000, 10);
  EXPECT_EQ(view.Visible(10).front().text, "[VAD] ad 0");
  view.Scroll(-1000, 10);
  EXPECT_TRUE(view.Following());
  EXPECT_EQ(view.Visible(10).back().text, "new");
}

TEST(CommandLineTest, EditsHistoryAndCompletion) {
  CommandLine line;
  line.Insert("coins 5é");
  line.Backspace();  // the whole two-byte character
  EXPECT_EQ(line.Text(), "coins 5");
  line.Left();
  line.Insert("2");
  EXPECT_EQ(line.Take(), "coins 25");
  line.Insert("fps");
  line.Take();
  line.Insert("draft");
  line.HistoryUp();
  EXPECT_EQ(line.Text(), "fps");
  line.HistoryUp();
  EXPECT_EQ(line.Text(), "coins 25");
  line.HistoryDown();
  line.HistoryDown();
  EXPECT_EQ(line.Text(), "draft");

  CommandRegistry registry;
  auto none = [](const Args&) { return Reply::Done(""); };
  registry.Add({"coins", "N", "", 1, 1, none});
  registry.Add({"chest", "", "", 0, 0, none});
  registry.Add(
      {"stock", "ITEM N", "", 2, 2, none, [](std::size_t i, const Args&) {
         return i == 0 ? std::vector<std::string>{"shuffle", "rocket", "bomb"} : std::vector<std::string>{};
       }});
  EXPECT_EQ(registry.Complete("c"), (std::vector<std::string>{"chest", "coins"}));
  EXPECT_EQ(registry.Complete("stock R"), (std::vector<std::string>{"rocket"}));
  EXPECT_TRUE(registry.Complete("stock rocket ").empty());

  line.SetText("st");
  line.Complete(registry.Complete(line.Text()));
  EXPECT_EQ(line.Text(), "stock ");
  line.Insert("r");
  line.Complete(registry.Complete(line.Text()));
  EXPECT_EQ(line.Text(), "stock rocket ");
  line.SetText("c");
  line.Complete(registry.Complete(line.Text()));
  EXPECT_EQ(line.Text(), "c");  // two choices, nothing in common beyond what is typed
}

TEST(FrameTimesTest, KeepsTheLastFramesAndTheirNinetyNinthPercentile) {
  FrameTimes times;
  for (int i = 0; i < 300; ++i) times.Add(i < 60 ? 1.0 : 0.016);
  EXPECT_EQ(times.Count(), FrameTimes::kFrames);
  EXPECT_DOUBLE_EQ(times.At(0), 0.016);  // the slow first frames dropped out
  EXPECT_DOUBLE_EQ(times.Percentile99(), 0.016);
  for (int i = 0; i < 3; ++i) times.Add(0.1);
  EXPECT_DOUBLE_EQ(times.Percentile99(), 0.1);
}

TEST(DataFolderResetTest, EmptiesTheFolderWithoutFollowingLinksButKeepsTheLock) {
  namespace fs = std::filesystem;
  TestSupport::TempDir data, outside;
  const auto lock = Platform::DataFolderLock::Take(data.Path());
  ASSERT_EQ(lock.GetState(), Platform::DataFolderLock::State::Held);
  TestSupport::WriteFile(data / "SaveGame.data", "{}");
  fs::create_directories(data / "SharedData" / "deep");
  TestSupport::WriteFile(data / "SharedData" / "deep" / "Common", "[]");
  TestSupport::WriteFile(outside / "keep.txt", "mine");
  fs::create_directory_symlink(outside.Path(), data / "link");
  fs::create_directory_symlink(outside.Path(), data / "SharedData" / "link");

  const ClearResult result = ClearDataFolder(data.Path());
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(result.removed, 3);
  EXPECT_EQ(Platform::ListFiles(data.Path()), std::vector<std::string>{Platform::DataFolderLock::kFileName});
  EXPECT_EQ(std::distance(fs::directory_iterator(data.Path()), fs::directory_iterator()), 1);
  // The same file still: a second game finds it locked.
  EXPECT_EQ(Platform::DataFolderLock::Take(data.Path()).GetState(), Platform::DataFolderLock::State::Busy);
  EXPECT_EQ(TestSupport::ReadFile(outside / "keep.txt"), "mine");

  EXPECT_FALSE(ClearDataFolder("/").errors.empty());
}

}  // namespace
