#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

  // Both \r\n and a lone \n end a line, and the space before \r survives. The one message becomes
  // three entries, which push out the three oldest.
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
  // The text filter ignores case.
  view.SetFilter(LogLevel::Debug, "load FILE");
  view.Update(ring.Lines());
  ASSERT_EQ(view.Visible(5).size(), 1u);
  EXPECT_EQ(view.Visible(5)[0].text, "Load File: broken");

  view.SetFilter(LogLevel::Debug, "");
  view.Update(ring.Lines());
  EXPECT_TRUE(view.Following());
  // With 31 lines the newest has index 30, the error. Four lines up, index 26 is the last of the
  // ten shown.
  view.Scroll(4, 10);
  EXPECT_EQ(view.Visible(10).back().text, "[VAD] ad 26");
  // New lines arrive below a scrolled view; it stays on its lines.
  ring.Add(LogLevel::Info, "new");
  view.Update(ring.Lines());
  EXPECT_EQ(view.Visible(10).back().text, "[VAD] ad 26");
  // It can not scroll past the oldest line, nor below the newest.
  view.Scroll(1000, 10);
  EXPECT_EQ(view.Visible(10).front().text, "[VAD] ad 0");
  // Reaching the bottom turns following back on.
  view.Scroll(-1000, 10);
  EXPECT_TRUE(view.Following());
  EXPECT_EQ(view.Visible(10).back().text, "new");
}

TEST(CommandLineTest, EditsHistoryAndCompletion) {
  CommandLine line;
  line.Insert("coins 5é");
  line.Backspace();  // the whole two-byte character
  EXPECT_EQ(line.Text(), "coins 5");
  // The caret now stands before the 5, so the 2 lands in front of it.
  line.Left();
  line.Insert("2");
  EXPECT_EQ(line.Take(), "coins 25");
  line.Insert("fps");
  line.Take();
  // Browsing the history must not lose unfinished text: two steps up reach the oldest entry, two
  // down pass fps and bring the draft back.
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
  // The names come back sorted, not in the order they were added.
  EXPECT_EQ(registry.Complete("c"), (std::vector<std::string>{"chest", "coins"}));
  EXPECT_EQ(registry.Complete("stock R"), (std::vector<std::string>{"rocket"}));
  // The trailing space begins the second argument, index 1, for which the completer offers
  // nothing.
  EXPECT_TRUE(registry.Complete("stock rocket ").empty());

  line.SetText("st");
  // A single candidate replaces the typed word and adds a space, ready for the next argument.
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
  // With the first 60 frames gone at most 240 remain, so three slow ones are more than one percent
  // and set the percentile.
  for (int i = 0; i < 3; ++i) times.Add(0.1);
  EXPECT_DOUBLE_EQ(times.Percentile99(), 0.1);
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DataFolderResetTest, DeletesOnlyTheGamesOwnEntriesAndFollowsNoLink) {
  namespace fs = std::filesystem;
  TestSupport::TempDir data, outside;
  const auto lock = Platform::DataFolderLock::Take(data.Path());
  ASSERT_EQ(lock.GetState(), Platform::DataFolderLock::State::Held);
  for (const char* own :
       {"SaveGame.data", ".SaveGame.data.tmp.12.3", "SaveGame.data.bad", "prefs.sqlite", "prefs.sqlite-wal",
        "prefs.sqlite.corrupt-20260101T000000Z", "tessel.journal", "DailyGame.data"})
    TestSupport::WriteFile(data / own, "{}");
  fs::create_directories(data / "SharedData" / "deep");
  TestSupport::WriteFile(data / "SharedData" / "deep" / "Common", "[]");
  fs::create_directories(data / "Analytics");
  TestSupport::WriteFile(outside / "keep.txt", "mine");
  fs::create_directory_symlink(outside.Path(), data / "logs");
  fs::create_directory_symlink(outside.Path(), data / "SharedData" / "link");
  // A player's own things beside the game's.
  TestSupport::WriteFile(data / "notes.txt", "stray");
  fs::create_directories(data / "photos");
  TestSupport::WriteFile(data / "photos" / "cat.png", "stray");
  fs::create_directory_symlink(outside.Path(), data / "elsewhere");

  const ClearResult result = ClearDataFolder(data.Path());
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.removed, 11);
  EXPECT_EQ(Entries(data.Path()),
            (std::vector<std::string>{"elsewhere", "notes.txt", "photos", "tessel.lock"}));
  EXPECT_EQ(TestSupport::ReadFile(data / "photos" / "cat.png"), "stray");
  // The same file still: a second game finds it locked.
  EXPECT_EQ(Platform::DataFolderLock::Take(data.Path()).GetState(), Platform::DataFolderLock::State::Busy);
  EXPECT_EQ(TestSupport::ReadFile(outside / "keep.txt"), "mine");
}

// Never run against a real system folder: only the refusal is asked for those.
TEST(DataFolderResetTest, RefusesTheRootTheHomeFolderAndWhatHoldsItHoweverWritten) {
  namespace fs = std::filesystem;
  TestSupport::TempDir root;
  const fs::path home = root / "home";
  fs::create_directories(home / "data");
  TestSupport::WriteFile(home / "data" / "SaveGame.data", "{}");
  TestSupport::WriteFile(home / "letter.txt", "mine");
  TestSupport::WriteFile(root / "SaveGame.data", "{}");  // looks like a data folder, but holds the home
  fs::create_directory_symlink(root.Path(), root / "link");
  fs::create_directories(root / "empty");

  const char* savedHome = std::getenv("HOME");
  const std::string previous = savedHome ? savedHome : "";
  setenv("HOME", home.c_str(), 1);
  struct Case {
    fs::path folder;
    const char* reason;  // empty: allowed
  };
  const Case cases[] = {
      {"/", "root folder"},
      {"/.", "root folder"},
      {"/tmp/..", "root folder"},
      {"//", "root folder"},
      {home, "home folder"},
      {home / ".", "home folder"},
      {home / "data" / "..", "home folder"},
      {root.Path(), "home folder"},
      {home / "..", "home folder"},
      {root / "link" / "home", "home folder"},
      {root / "link", "not a folder"},
      {home / "letter.txt", "not a folder"},
      {root / "missing", "not a folder"},
      {root / "empty", "does not look like a Tessel data folder"},
      {home / "data", ""},
      {home / "data" / ".", ""},
  };
  for (const Case& c : cases) {
    const auto refusal = ResetRefusal(c.folder);
    if (*c.reason == 0)
      EXPECT_FALSE(refusal) << c.folder << ": " << *refusal;
    else
      EXPECT_NE(refusal.value_or("").find(c.reason), std::string::npos)
          << c.folder << ": " << refusal.value_or("allowed");
  }
  // The parent of the home folder, as a mistyped --data-dir names it: nothing in it goes.
  const ClearResult result = ClearDataFolder(home / "..");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.removed, 0);
  EXPECT_EQ(TestSupport::ReadFile(home / "letter.txt"), "mine");
  EXPECT_TRUE(fs::exists(root / "SaveGame.data"));
  EXPECT_TRUE(fs::exists(home / "data" / "SaveGame.data"));
  if (savedHome)
    setenv("HOME", previous.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
