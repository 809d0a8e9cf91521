#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BoardOnCanvas.h"
#include "persistence/DailyRecord.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "platform/random/Random.h"
#include "rules/DailyBoard.h"
#include "rules/GameExecutors.h"
#include "rules/SaveGameFormat.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using TestSupport::TempDir;
using namespace Tessel;

constexpr float kFixedDt = 0.05f;
constexpr const char* kJan5 = "2027-01-05";
constexpr const char* kJan6 = "2027-01-06";
// The Daily button on the menu, in pixels of the 1080 x 1920 canvas; pressed before the welcome
// gift of a first launch comes up.
const Json kTapDaily = {{"at", 0.2}, {"tap", {795, 585}}};

// The console's word, once the new board has dropped in.
Json Console(const char* command) {
  return Json::array({kTapDaily, {{"at", 8.0}, {"key", "`"}}, {{"at", 8.2}, {"text", command}}});
}

// With the art drawn by an earlier run, if given: a run that draws it writes files of its own.
fs::path NewData(const TempDir& dir, const std::string& name, const fs::path& art = {}) {
  const fs::path data = dir / name;
  fs::create_directories(data);
  if (!art.empty() && fs::exists(art / "Cache"))
    fs::copy(art / "Cache", data / "Cache", fs::copy_options::recursive);
  TestSupport::GiveConsent(data);
  return data;
}

// A development run on the menu with `today` pinned; `env` goes before the command.
TestSupport::RunResult Launch(const TempDir& dir, const fs::path& data, const char* today, const Json& script,
                              float seconds, const std::string& env = "") {
  const fs::path file = dir / (data.filename().string() + "-script.json");
  TestSupport::WriteFile(file, script.dump());
  return TestSupport::RunShell(
      fmt::format(
          "{} '{}' --data-dir '{}' --headless --dev --size 1080x1920 --fixed-dt {} --start-at first-scene "
          "--scene MainMenu --frames {} --today {} --script '{}'",
          env, TestSupport::GameBinary().string(), data.string(), kFixedDt,
          static_cast<int>(seconds / kFixedDt), today, file.string()),
      dir / (data.filename().string() + "-output.txt"));
}

Json Daily(const fs::path& data) {
  const fs::path file = data / DailyBoard::kFileName;
  return fs::exists(file) ? Json::parse(TestSupport::ReadFile(file)) : Json();
}

struct Record {
  std::int64_t lastPlayedDay, playingDay;
  int streak, bestJan5, bestJan6;
};

Record ReadRecord(const fs::path& data) {
  DataSystem system(data);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  const DailyRecord& r = *system.Get<DailyRecord>();
  return {r.lastPlayedDay, r.playingDay, r.streak, r.BestOf(*DailyBoard::ParseDate(kJan5)),
          r.BestOf(*DailyBoard::ParseDate(kJan6))};
}

TEST(DailyTest, TheSameDayDealsTheSameBoardAnotherDayAnotherAndTheSavedMatchStaysAsItWas) {
  TempDir dir;
  const fs::path first = NewData(dir, "first"), second = NewData(dir, "second"), next = NewData(dir, "next");
  const std::string saved = R"({"stage":3,"score":1234})";  // not even readable: it must only stay
  TestSupport::WriteFile(first / SaveGameFormat::kFileName, saved);
  const Json script = Json::array({kTapDaily});
  for (const auto& [data, day] :
       {std::pair{first, kJan5}, std::pair{second, kJan5}, std::pair{next, kJan6}}) {
    const auto r = Launch(dir, data, day, script, 2);
    ASSERT_EQ(r.code, 0) << r.output;
  }
  const Json a = Daily(first), b = Daily(second), c = Daily(next);
  ASSERT_TRUE(a.is_object() && b.is_object() && c.is_object()) << "no daily board was dealt";
  EXPECT_EQ(a["tiles"], b["tiles"]);
  EXPECT_EQ(a["sprIndice"], b["sprIndice"]);
  EXPECT_NE(a["tiles"], c["tiles"]);
  EXPECT_EQ(a["stage"], 0);
  EXPECT_EQ(TestSupport::ReadFile(first / SaveGameFormat::kFileName), saved);
  EXPECT_FALSE(fs::exists(second / SaveGameFormat::kFileName)) << "the daily wrote the normal match";
}

// Where two taps (two-tap mode) pop a group of the board dealt on `day`.
Json PopAGroup(const char* day) {
  Platform::SeededRandom random(DailyBoard::Seed(*DailyBoard::ParseDate(day)));
  const auto board = NewGameActionExecutor::NewMatchData(random);
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r)
      if (TapOnTileActionExecutor::GetSelectingTiles(*board, c, r).size() >= 2) {
        const auto cell = E2e::CellOnCanvas(c, r);
        const Json tap = {cell.x, cell.y};
        return Json::array({kTapDaily, {{"at", 9.0}, {"tap", tap}}, {{"at", 9.6}, {"tap", tap}}});
      }
  return Json::array();
}

// The index among the renames of `data`'s files of the `nth` rename onto `name`, from a run's list.
std::optional<int> NthRenameOnto(const fs::path& log, const std::string& name, int nth) {
  std::ifstream in(log);
  int renames = 0, onto = 0;
  for (std::string kind, path; in >> kind && std::getline(in >> std::ws, path);) {
    if (kind != "rename") continue;
    ++renames;
    if (fs::path(path).filename() == name && ++onto == nth) return renames;
  }
  return std::nullopt;
}

TEST(DailyTest, BestAndStreakSurviveAKillMidBoardARelaunchAndAClockSetBack) {
  TempDir dir;
  const Json pop = PopAGroup(kJan5);
  ASSERT_FALSE(pop.empty());

  // Killed right after the pop's save: the first write of the board is its deal, the second the pop.
  // Both runs start with the art drawn, so that they write the same files in the same order.
  const fs::path warm = NewData(dir, "warm");
  auto r = Launch(dir, warm, kJan5, Json::array(), 1);
  ASSERT_EQ(r.code, 0) << r.output;
  const fs::path listed = NewData(dir, "listed", warm);
  const std::string log =
      fmt::format("LD_PRELOAD='{}' TESSEL_KILL_FOLDER='{}'", TESSEL_KILL_AT_LIBRARY, listed.string());
  r = Launch(dir, listed, kJan5, pop, 11,
             log + fmt::format(" TESSEL_FS_LOG='{}'", (dir / "calls.log").string()));
  ASSERT_EQ(r.code, 0) << r.output;
  const auto aim = NthRenameOnto(dir / "calls.log", DailyBoard::kFileName, 2);
  ASSERT_TRUE(aim) << "the pop was not saved: " << TestSupport::ReadFile(dir / "calls.log");

  const fs::path data = NewData(dir, "data", warm);
  r = Launch(
      dir, data, kJan5, pop, 11,
      fmt::format("LD_PRELOAD='{}' TESSEL_KILL_FOLDER='{}' TESSEL_KILL_AT=rename:{} TESSEL_KILL_WHEN=after",
                  TESSEL_KILL_AT_LIBRARY, data.string(), *aim));
  ASSERT_TRUE(r.code == -1 || r.code == 128 + 9) << "not killed: " << r.code << r.output;
  const Json killed = Daily(data);
  ASSERT_TRUE(killed.is_object());
  EXPECT_GT(killed["score"].get<int>(), 0);
  EXPECT_EQ(ReadRecord(data).playingDay, *DailyBoard::ParseDate(kJan5));

  // The board comes back as it was left, and is played to its end.
  r = Launch(dir, data, kJan5, Json::array({kTapDaily}), 3);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Daily(data), killed) << "the killed board was not resumed";
  r = Launch(dir, data, kJan5, Console("win"), 9.5f);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(Daily(data).is_object()) << "a finished board is not kept";
  Record record = ReadRecord(data);
  const int best = record.bestJan5;
  EXPECT_GE(best, killed["score"].get<int>());
  EXPECT_EQ(record.streak, 1);
  EXPECT_EQ(record.playingDay, 0);

  // Again the same day, worse: the best stays. Then the next day.
  r = Launch(dir, data, kJan5, Console("lose"), 9.5f);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadRecord(data).bestJan5, best);
  EXPECT_EQ(ReadRecord(data).streak, 1);
  r = Launch(dir, data, kJan6, Console("lose"), 9.5f);
  ASSERT_EQ(r.code, 0) << r.output;
  record = ReadRecord(data);
  EXPECT_EQ(record.streak, 2);
  EXPECT_EQ(record.lastPlayedDay, *DailyBoard::ParseDate(kJan6));

  // The clock set back a day: the board of that day again, and no gain.
  r = Launch(dir, data, kJan5, Console("win"), 9.5f);
  ASSERT_EQ(r.code, 0) << r.output;
  record = ReadRecord(data);
  EXPECT_EQ(record.streak, 2);
  EXPECT_EQ(record.lastPlayedDay, *DailyBoard::ParseDate(kJan6));
  EXPECT_EQ(record.bestJan5, best);
  EXPECT_EQ(record.bestJan6, 0);
}

TEST(DailyTest, ADateThatDoesNotExistIsRefusedWithOneLine) {
  TempDir dir;
  const fs::path data = NewData(dir, "data");
  const auto malformed =
      TestSupport::RunShell(fmt::format("'{}' --data-dir '{}' --headless --dev --frames 1 --today 2027-02-30",
                                        TestSupport::GameBinary().string(), data.string()),
                            dir / "output.txt");
  EXPECT_EQ(malformed.code, 2);
  EXPECT_NE(malformed.output.find("--today '2027-02-30': expected a date YYYY-MM-DD"), std::string::npos)
      << malformed.output;
}

}  // namespace
