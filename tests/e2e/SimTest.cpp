#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

using Json = nlohmann::ordered_json;
using TestSupport::TempDir;

struct SimRun {
  // Stays -1 unless the process exits normally, so it can match neither the 0 nor the 2 that the
  // tests expect.
  int exitCode = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// A final newline adds no empty entry, so "a\n" gives one line and empty text gives none. The size
// checks on stdout and stderr rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path Binary() {
  // TESSEL_BINARY wins when set. Otherwise the path follows from the test executable's own place:
  // /b/tests/x leads to /b/src/tessel.
  if (const char* bin = std::getenv("TESSEL_BINARY")) return bin;
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "tessel";
}

SimRun Sim(const TempDir& dir, const std::string& args) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  // The shell splits args, so callers quote the paths inside it themselves. Each run overwrites
  // both output files, which is why they are read back before returning.
  const std::string command =
      "'" + Binary().string() + "' sim " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  SimRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Lines(TestSupport::ReadFile(out));
  run.err = Lines(TestSupport::ReadFile(err));
  return run;
}

// Column 0: 0 0 2, column 1: 1 0 3, column 2: 4 4; everything else empty.
const char* kBoard = R"({"tiles": [[0,0,2,null,null,null,null,null,null,null],
  [1,0,3,null,null,null,null,null,null,null], [4,4,null,null,null,null,null,null,null,null],
  [null,null,null,null,null,null,null,null,null,null], [null,null,null,null,null,null,null,null,null,null],
  [null,null,null,null,null,null,null,null,null,null], [null,null,null,null,null,null,null,null,null,null],
  [null,null,null,null,null,null,null,null,null,null], [null,null,null,null,null,null,null,null,null,null],
  [null,null,null,null,null,null,null,null,null,null]]})";

std::vector<std::string> Kinds(const std::vector<Json>& lines) {
  std::vector<std::string> kinds;
  // A line without "event" is named by its first key, such as "result" or "final". This needs the
  // ordered JSON type, which keeps keys as written instead of sorting them.
  for (const auto& j : lines)
    kinds.push_back(j.contains("event") ? j["event"].get<std::string>() : j.begin().key());
  return kinds;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSupport::WriteFile(dir / "board.json", kBoard);
    std::filesystem::create_directories(dir / "data");
  }
  // Only names actions.json; the test has to write that file before it calls Sim.
  std::string Common() const {
    return "--data-dir '" + (dir / "data").string() + "' --board '" + (dir / "board.json").string() +
           "' --actions '" + (dir / "actions.json").string() + "' --seed 5";
  }
  TempDir dir;
};

TEST_F(SimTest, ReplaysAFixedBoardAndPrintsEveryEvent) {
  // The second tap hits an empty cell, and the last one reaches the 4 4 pair at column 0 because
  // the columns emptied by the bomb have closed up.
  TestSupport::WriteFile(dir / "actions.json",
                         R"([{"type":"tap","col":0,"row":0}, {"type":"tap","col":9,"row":9},
                             {"type":"bomb","col":0,"row":0}, {"type":"tap","col":0,"row":0}])");
  const SimRun run = Sim(dir, Common() + " --mode single");
  ASSERT_EQ(run.exitCode, 0) << (run.err.empty() ? "" : run.err[0]);
  std::vector<Json> lines;
  for (const auto& line : run.out) lines.push_back(Json::parse(line));

  // These six lines come before the first action, so its output starts at index 6. The first tap
  // fills 6 to 11, the empty tap 12 and the bomb 13 to 17.
  const std::vector<std::string> start = {
      "UpdateScoreEvent", "UpdatePowerupStateEvent",     "UpdateStageEvent",
      "UpdateCoinEvent",  "UpdateScoreDescriptionEvent", "NewGameEvent"};
  const std::vector<std::string> tap = {"TapOnTileEvent",    "UpdateScoreDescriptionEvent",
                                        "DestroyTilesEvent", "MoveTilesEvent",
                                        "UpdateScoreEvent",  "result"};
  const std::vector<std::string> bomb = {"BombPowerupEvent", "UpdatePowerupStateEvent", "UpdateScoreEvent",
                                         "MoveTilesEvent", "result"};
  std::vector<std::string> expected = start;
  expected.insert(expected.end(), tap.begin(), tap.end());
  expected.push_back("result");  // the empty cell changes nothing
  expected.insert(expected.end(), bomb.begin(), bomb.end());
  // Only 4 4 is left after the bomb; that tap empties the board: bonus, next stage, its unlock.
  expected.insert(
      expected.end(),
      {"TapOnTileEvent", "UpdateScoreDescriptionEvent", "DestroyTilesEvent", "UpdateScoreEvent",
       "CalculateBonusScoreEvent", "StageClearEvent", "NewGameEvent", "NewStateEvent", "UpdateStageEvent",
       "UpdateMatchRecordEvent", "UnlockItemEvent", "UpdatePowerupStateEvent", "result", "final"});
  ASSERT_EQ(Kinds(lines), expected);

  // Ids count the filled cells column by column from 0: column 0 holds 0 to 2, column 1 holds 3 to
  // 5. The touching 0 tiles are therefore 0, 1 and 4.
  const Json& group = lines[6];
  EXPECT_EQ(group.dump(),
            R"({"event":"TapOnTileEvent","selectingTiles":[{"id":0,"typeId":0,"pos":{"col":0,"row":0}},)"
            R"({"id":1,"typeId":0,"pos":{"col":0,"row":1}},{"id":4,"typeId":0,"pos":{"col":1,"row":1}}],)"
            R"("isSelecting":false})");
  // Only tiles that change place are listed: id 2 drops from row 2 to 0 and id 5 from row 2 to 1,
  // while id 3 stays at row 0.
  EXPECT_EQ(lines[9]["tiles"].dump(),
            R"([{"id":2,"typeId":2,"pos":{"col":0,"row":0}},{"id":5,"typeId":3,"pos":{"col":1,"row":1}}])");
  EXPECT_EQ(lines[10]["newScore"], 45);
  EXPECT_EQ(lines[11]["result"]["isValid"], true);
  EXPECT_EQ(lines[13]["event"], "BombPowerupEvent");
  // The bomb takes ids 2, 3 and 5, all that remained in columns 0 and 1.
  EXPECT_EQ(lines[13]["tiles"].size(), 3u);
  EXPECT_EQ(lines[15]["newScore"], 65);

  const Json& final = lines.back()["final"];
  EXPECT_EQ(final["stage"], 1);
  // 65 points so far, 20 for the last pair and 2000 for the emptied board make 2085.
  EXPECT_EQ(final["score"], 65 + 20 + 2000);
  EXPECT_EQ(final["lastScore"], 2085);
  EXPECT_EQ(final["GameState"], 2);
  EXPECT_EQ(final["tiles"][5][3]["id"], 99) << "stage 1 deals the change-colour tutorial board";
  // The end-of-turn save wrote the same match, one version behind the count kept in memory.
  Json saved = Json::parse(TestSupport::ReadFile(dir / "data" / "SaveGame.data"));
  EXPECT_EQ(saved["Version"].get<int>(), final["Version"].get<int>() - 1);
  // With the version evened out, one comparison covers every other field, key order included.
  saved["Version"] = final["Version"];
  EXPECT_EQ(saved, final);
  EXPECT_TRUE(run.err.empty());
}

TEST_F(SimTest, TwoTapModeHighlightsFirst) {
  TestSupport::WriteFile(
      dir / "actions.json",
      R"([{"type":"tap","col":0,"row":0}, {"type":"tap","col":1,"row":1}, {"type":"tap","col":-1,"row":-1}])");
  // The first tap only selects the group; a second tap on another tile of it, id 4, confirms. The
  // tap at -1, -1 then clears the selection and counts as invalid.
  const SimRun run = Sim(dir, Common() + " --mode two");
  ASSERT_EQ(run.exitCode, 0);
  std::vector<Json> lines;
  for (const auto& line : run.out) lines.push_back(Json::parse(line));
  EXPECT_EQ(lines[6]["event"], "TapOnTileEvent");
  EXPECT_EQ(lines[6]["isSelecting"], true);
  EXPECT_EQ(lines[7]["total"], 3);
  EXPECT_EQ(lines[8].dump(), R"({"result":{"isValid":true}})");
  EXPECT_EQ(lines[9]["event"], "UpdateScoreDescriptionEvent")
      << "the confirming tap raises no TapOnTileEvent";
  EXPECT_EQ(lines[10]["mainTile"]["id"], 4);
  // The last line is the final state, so the last action's result is the one before it.
  EXPECT_EQ(lines[lines.size() - 2].dump(), R"({"result":{"isValid":false}})") << "the deselecting tap";
}

TEST_F(SimTest, UnusableInputExitsWithTwoAndOneLine) {
  struct Case {
    std::string actions;
    std::string extra;
    std::string needle;
  };
  // Entries are counted from 0, so the bad second action is reported as entry 1. The million
  // nested brackets are balanced, which leaves depth as the only reason to refuse them.
  const Case cases[] = {
      {R"([{"type":"tap","col":0,"row":0}, {"type":"jump"}])", "", "entry 1: \"type\": expected"},
      {R"([{"type":"rocket","col":3,"row":10}])", "",
       "entry 0: \"row\": expected a row from 0 to 9, found 10"},
      {R"([{"type":"tap","col":0)", "", "expected JSON text"},
      {"[]", " --mode three", "--mode: expected"},
      {R"([{"type":"tap","col":1e400,"row":0}])", "", "actions.json: expected JSON text: number overflow"},
      {std::string(1000000, '[') + std::string(1000000, ']'), "",
       "actions.json: expected JSON text: the text nests"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.actions + k.extra);
    TestSupport::WriteFile(dir / "actions.json", k.actions);
    const SimRun run = Sim(dir, Common() + k.extra);
    EXPECT_EQ(run.exitCode, 2);
    // The message is evaluated only on failure, when out has a first line to print.
    EXPECT_TRUE(run.out.empty()) << run.out[0];
    ASSERT_EQ(run.err.size(), 1u);
    EXPECT_NE(run.err[0].find(k.needle), std::string::npos) << run.err[0];
    // The JSON library's own exception prefix must not reach the user.
    EXPECT_EQ(run.err[0].find("json.exception"), std::string::npos) << run.err[0];
  }
  // A valid, empty action list leaves the board as the only possible cause of failure.
  TestSupport::WriteFile(dir / "actions.json", "[]");
  TestSupport::WriteFile(dir / "board.json", R"({"tiles": [[7]]})");
  const SimRun board = Sim(dir, Common());
  EXPECT_EQ(board.exitCode, 2);
  ASSERT_EQ(board.err.size(), 1u);
  EXPECT_NE(board.err[0].find("board.json: tiles: expected 10 columns"), std::string::npos) << board.err[0];
  TestSupport::WriteFile(dir / "board.json", R"({"tiles": )" + std::string(100000, '[') + "}");
  const SimRun deepBoard = Sim(dir, Common());
  EXPECT_EQ(deepBoard.exitCode, 2);
  ASSERT_EQ(deepBoard.err.size(), 1u);
  EXPECT_NE(deepBoard.err[0].find("board.json: "), std::string::npos) << deepBoard.err[0];

  const SimRun missing = Sim(dir, "--actions '" + (dir / "none.json").string() + "'");
  EXPECT_EQ(missing.exitCode, 2);
  ASSERT_EQ(missing.err.size(), 1u);
  EXPECT_NE(missing.err[0].find("none.json"), std::string::npos);
}

TEST_F(SimTest, PlaysWholeMatchesAndSummarises) {
  const SimRun run = Sim(dir, "--matches 3 --policy greedy --seed 11");
  ASSERT_EQ(run.exitCode, 0) << (run.err.empty() ? "" : run.err[0]);
  ASSERT_EQ(run.out.size(), 1u);
  const Json summary = Json::parse(run.out[0]);
  EXPECT_EQ(summary["matches"], 3);
  int total = 0;
  // Each match counts under one stage, so the counts must add up to the 3 matches.
  for (const auto& [stage, count] : summary["stageReached"].items()) total += count.get<int>();
  EXPECT_EQ(total, 3);
  EXPECT_GT(summary["meanScore"].get<double>(), 0);
  EXPECT_GE(summary["maxScore"].get<double>(), summary["meanScore"].get<double>());
  EXPECT_GT(summary["turnsPerSecond"].get<double>(), 0);
  // The same seed plays the same matches.
  const SimRun again = Sim(dir, "--matches 3 --policy greedy --seed 11");
  const Json second = Json::parse(again.out[0]);
  // turnsPerSecond is left out because it depends on the machine's speed, not on the seed.
  EXPECT_EQ(second["stageReached"], summary["stageReached"]);
  EXPECT_EQ(second["maxScore"], summary["maxScore"]);
}

// Steep targets and early rockets and bombs, so that a search match is short and may use them.
const char* kSteepLevels = R"({"welcomeGiftCoin": 100, "targetPoints": [1500, 5000, 9000],
  "repeatedTargetPoints": 6000, "increaseTargetPointsPer10Levels": 0, "maxTargetPoints": 6000,
  "stageUnlockChangeColor": 4, "stageUnlockShuffle": 5, "stageUnlockRocket": 1, "stageUnlockBomb": 2,
  "levelRewardConfigs": [{"stage": 2, "numCoin": 30, "numChangeColor": 1, "numRocket": 0}],
  "repeatedLevelReward": 5,
  "randomRewardConfig": {"stageUnlock": 1, "ratePerStage": 0.5, "requireEndTurn": 3, "coins": [10, 20], "maxCoin": 60}})";

TEST_F(SimTest, ASearchMatchReplaysToTheSameEnd) {
  TestSupport::WriteFile(dir / "levels.json", kSteepLevels);
  const std::string levels = " --level-config '" + (dir / "levels.json").string() + "'";
  const auto record = dir / "record";
  const SimRun played = Sim(dir, "--matches 2 --policy search --seed 7 --budget-ms 1 --jobs 2 --record '" +
                                     record.string() + "'" + levels);
  ASSERT_EQ(played.exitCode, 0) << (played.err.empty() ? "" : played.err[0]);
  for (const char* seed : {"7", "8"}) {
    SCOPED_TRACE(seed);
    const auto actions = record / ("search-" + std::string(seed) + ".actions.json");
    const SimRun replay =
        Sim(dir, "--actions '" + actions.string() + "' --seed " + seed + levels + " --data-dir '" +
                     (dir / ("replay" + std::string(seed))).string() + "'");
    ASSERT_EQ(replay.exitCode, 0) << (replay.err.empty() ? "" : replay.err[0]);
    for (const auto& line : replay.out) {
      if (line.rfind("{\"result\"", 0) == 0) {
        ASSERT_EQ(line, R"({"result":{"isValid":true}})");
      }
    }
    const Json final = Json::parse(replay.out.back())["final"];
    EXPECT_EQ(final,
              Json::parse(TestSupport::ReadFile(record / ("search-" + std::string(seed) + ".final.json"))));
    EXPECT_GT(final["score"].get<int>(), 0);
  }
}

// The report's rows of one policy: "| greedy | ...".
std::string Row(const std::string& report, const std::string& policy) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| " + policy + " |", 0) == 0) return line;
  return "";
}

TEST_F(SimTest, ShardsMergeIntoTheReportOfOneRun) {
  TestSupport::WriteFile(dir / "levels.json", kSteepLevels);
  const std::string common =
      "--matches 5 --seed 30 --budget-ms 1 --jobs 1 --level-config '" + (dir / "levels.json").string() + "'";
  const auto whole = dir / "whole";
  ASSERT_EQ(Sim(dir, common + " --report '" + whole.string() + "'").exitCode, 0);
  const auto parts = dir / "parts";
  for (const char* shard : {"0/2", "1/2"})
    ASSERT_EQ(Sim(dir, common + " --shard " + shard + " --report '" + parts.string() + "'").exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(parts / "report.md")) << "a shard writes its results only";
  const SimRun merged = Sim(dir, "--report '" + parts.string() + "'");
  ASSERT_EQ(merged.exitCode, 0) << (merged.err.empty() ? "" : merged.err[0]);

  const std::string one = TestSupport::ReadFile(whole / "report.md");
  const std::string two = TestSupport::ReadFile(parts / "report.md");
  // The search's moves depend on the clock; the other two play the same matches wherever they run.
  for (const char* policy : {"random", "greedy"}) {
    SCOPED_TRACE(policy);
    ASSERT_FALSE(Row(one, policy).empty()) << one;
    // All but the last column, the CPU time.
    const std::string a = Row(one, policy), b = Row(two, policy);
    EXPECT_EQ(a.substr(0, a.rfind(" | ")), b.substr(0, b.rfind(" | ")));
  }
  ASSERT_FALSE(Row(two, "search").empty());

  // The greedy row against a direct count of the merged raw results.
  double stages = 0, score = 0;
  int matches = 0;
  for (const char* file : {"raw-0-of-2.jsonl", "raw-1-of-2.jsonl"}) {
    std::istringstream in(TestSupport::ReadFile(parts / file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const Json j = Json::parse(line);
      if (j["policy"] != "greedy") continue;
      ++matches;
      stages += j["stage"].get<int>() + 1;
      score += j["score"].get<int>();
    }
  }
  ASSERT_EQ(matches, 5);
  const std::string expected = fmt::format("| greedy | {:.2f} |", stages / matches);
  EXPECT_EQ(Row(two, "greedy").rfind(expected, 0), 0u) << Row(two, "greedy") << " vs " << expected;
  EXPECT_NE(Row(two, "greedy").find(fmt::format(" | {:.0f} | ", score / matches)), std::string::npos);
  const std::string png = TestSupport::ReadFile(parts / "stage-reached.png");
  EXPECT_EQ(png.substr(1, 3), "PNG");

  std::filesystem::remove(parts / "raw-1-of-2.jsonl");
  const SimRun short1 = Sim(dir, "--report '" + parts.string() + "'");
  EXPECT_EQ(short1.exitCode, 2);
  ASSERT_EQ(short1.err.size(), 1u);
  EXPECT_NE(short1.err[0].find("raw-1-of-2.jsonl (shard 1 of 2), but it is missing"), std::string::npos);
}

}  // namespace
