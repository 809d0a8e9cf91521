#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BoardOnCanvas.h"
#include "rules/BoardSetup.h"
#include "rules/MainGameData.h"
#include "rules/SaveGameFormat.h"
#include "scene/GameScenes.h"
#include "scene/MainGameController.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using Json = nlohmann::json;
using TestSupport::TempDir;
using namespace Tessel;

using TestSupport::RunResult;

RunResult Run(const TempDir& dir, const std::string& args) {
  auto out = dir / "output.txt";
  return TestSupport::RunShell("'" + TestSupport::GameBinary().string() + "' " + args, out);
}

// Five blocks of one colour, two columns wide and the whole height: each is a group of 20.
BoardSetup::ColourGrid Blocks() {
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) grid[c][r] = c / 2;
  return grid;
}

// The match the game finds on its first launch: stage 1 on the board above, nothing scored yet.
void WriteSavedMatch(const std::filesystem::path& dataDir) {
  MainGameData data;
  BoardSetup::Fill(data, Blocks());
  for (int t = 0; t < 5; ++t) data.sprIndice[t] = 0;
  data.turn = 1;  // the turn that dealt the board
  data.SetGameState(GameCore::GameState::Playing);
  TestSupport::WriteFile(dataDir / SaveGameFormat::kFileName,
                         SaveGameFormat::Serialize(data, *MainGameController::serializerSettings()));
}

// A new player plays two-tap: each group is tapped, then tapped again. Every group sits in
// column 0 once the blocks before it are gone.
struct Plan {
  std::string script;   // the game's timed taps
  std::string actions;  // the same taps for the rules alone
};
Plan TapTheBlocks(int blocks) {
  Json script = Json::array(), actions = Json::array();
  const auto cell = E2e::CellOnCanvas(0, 0);
  const int x = static_cast<int>(cell.x), y = static_cast<int>(cell.y);
  for (int b = 0; b < blocks; ++b) {
    const float at = 6.f + 7.f * b;  // after the board has fallen in, then each burst and slide
    for (float t : {at, at + 0.6f}) {
      script.push_back({{"at", t}, {"tap", {x, y}}});
      actions.push_back({{"type", "tap"}, {"col", 0}, {"row", 0}});
    }
  }
  return {script.dump(), actions.dump()};
}

Json SimFinal(const TempDir& dir, const Plan& plan) {
  TestSupport::WriteFile(dir / "actions.json", plan.actions);
  Json board = {{"tiles", Json::array()}};
  const auto grid = Blocks();
  for (const auto& column : grid) board["tiles"].push_back(column);
  TestSupport::WriteFile(dir / "board.json", board.dump());
  const auto r = Run(dir, fmt::format("sim --mode two --seed 3 --data-dir '{}' --board '{}' --actions '{}'",
                                      (dir / "simdata").string(), (dir / "board.json").string(),
                                      (dir / "actions.json").string()));
  EXPECT_EQ(r.code, 0) << r.output;
  std::istringstream lines(r.output);
  std::string line, last;
  while (std::getline(lines, line))
    if (line.rfind("{\"final\":", 0) == 0) last = line;
  if (last.empty()) return {};
  return Json::parse(last)["final"];
}

Json PlayOnScreen(const TempDir& dir, const Plan& plan, float seconds, const std::string& extra = "") {
  std::filesystem::create_directories(dir / "game");
  WriteSavedMatch(dir / "game");
  TestSupport::GiveConsent(dir / "game");
  TestSupport::WriteFile(dir / "script.json", plan.script);
  const auto r = Run(
      dir,
      fmt::format(
          "--data-dir '{}' --headless --size 540x960 --fixed-dt 0.02 --start-at first-scene --frames {} "
          "--seed 3 --script '{}' {}",
          (dir / "game").string(), static_cast<int>(seconds / 0.02f), (dir / "script.json").string(), extra));
  EXPECT_EQ(r.code, 0) << r.output;
  const auto saved = dir / "game" / SaveGameFormat::kFileName;
  if (!std::filesystem::exists(saved)) return {};
  return Json::parse(TestSupport::ReadFile(saved));
}

void ExpectSameMatch(const Json& game, const Json& sim, bool sameBoard) {
  ASSERT_TRUE(game.is_object()) << "the game saved no match";
  ASSERT_TRUE(sim.is_object()) << "the rules printed no final match";
  for (const char* key : {"stage", "score", "lastScore", "isStageClear", "isShowRandomGift", "turn"})
    EXPECT_EQ(game[key], sim[key]) << key;
  if (sameBoard) {
    EXPECT_EQ(game["tiles"], sim["tiles"]);
  }
}

TEST(MatchTest, FourGroupsPoppedOnScreenLeaveTheBoardAndScoreTheRulesLeave) {
  TempDir dir;
  const Plan plan = TapTheBlocks(4);
  const Json game = PlayOnScreen(dir, plan, 32);
  const Json sim = SimFinal(dir, plan);
  ExpectSameMatch(game, sim, true);
  EXPECT_EQ(game["score"], 4 * 5 * 20 * 20);
  EXPECT_EQ(game["isStageClear"], true);
}

TEST(MatchTest, AWholeStagePlayedOnScreenEndsWithTheRulesScoreAndTheNextStage) {
  TempDir dir;
  const Plan plan = TapTheBlocks(5);
  const Json game = PlayOnScreen(dir, plan, 42);
  const Json sim = SimFinal(dir, plan);
  // The next stage's board is dealt at random, and the game draws more numbers on screen.
  ExpectSameMatch(game, sim, false);
  EXPECT_EQ(game["stage"], 1);
  EXPECT_EQ(game["score"], 5 * 5 * 20 * 20 + 2000) << "the whole bonus for an emptied board";
  EXPECT_EQ(game["lastScore"], game["score"]);
}

}  // namespace
