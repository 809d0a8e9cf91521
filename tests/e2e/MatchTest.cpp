#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BoardOnCanvas.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "rules/BoardSetup.h"
#include "rules/MainGameData.h"
#include "rules/SaveGameFormat.h"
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

// The saved match as the game leaves it after `seconds` of the plan, from a data folder holding the
// saved match and the consent (and whatever `prepare` adds).
std::string PlayOnScreenText(const TempDir& dir, const Plan& plan, float seconds,
                             const std::function<void(const std::filesystem::path&)>& prepare = {}) {
  std::filesystem::create_directories(dir / "game");
  WriteSavedMatch(dir / "game");
  TestSupport::GiveConsent(dir / "game");
  if (prepare) prepare(dir / "game");
  TestSupport::WriteFile(dir / "script.json", plan.script);
  const auto r =
      Run(dir, fmt::format("--data-dir '{}' --headless --size 540x960 --fixed-dt 0.02 --start-at first-scene "
                           "--frames {} --seed 3 --script '{}'",
                           (dir / "game").string(), static_cast<int>(seconds / 0.02f),
                           (dir / "script.json").string()));
  EXPECT_EQ(r.code, 0) << r.output;
  const auto saved = dir / "game" / SaveGameFormat::kFileName;
  if (!std::filesystem::exists(saved)) return {};
  return TestSupport::ReadFile(saved);
}

Json PlayOnScreen(const TempDir& dir, const Plan& plan, float seconds) {
  const std::string saved = PlayOnScreenText(dir, plan, seconds);
  if (saved.empty()) return {};
  return Json::parse(saved);
}

// The player's sound and music switches, as the settings popup saves them.
void SetSound(const std::filesystem::path& dataDir, bool on) {
  DataSystem system(dataDir);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  system.Get<UserData>()->enableSound = on;
  system.Get<UserData>()->enableMusic = on;
  system.Get<UserData>()->Save(false);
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
  ExpectSameMatch(game, sim, true);
  EXPECT_EQ(game["stage"], 1);
  EXPECT_EQ(game["score"], 5 * 5 * 20 * 20 + 2000) << "the whole bonus for an emptied board";
  EXPECT_EQ(game["lastScore"], game["score"]);
}

// The rules draw alone: sound cues (skipped while sound is off, or while the sounds still render on
// their worker), falls, captions and ads take nothing from the numbers that deal the next stage.
// The four runs go at once, so that the sounds finish rendering at a different moment in each.
TEST(MatchTest, TheSameSeedAndTapsSaveTheSameNextStageWithSoundOnOrOff) {
  const Plan plan = TapTheBlocks(5);
  const bool soundOn[] = {true, false, true, false};
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::future<std::string>> runs;
  for (bool on : soundOn) {
    dirs.push_back(std::make_unique<TempDir>());
    runs.push_back(std::async(std::launch::async, [&dir = *dirs.back(), &plan, on] {
      return PlayOnScreenText(dir, plan, 42, [on](const std::filesystem::path& data) { SetSound(data, on); });
    }));
  }
  std::vector<std::string> saved;
  for (auto& run : runs) saved.push_back(run.get());
  ASSERT_FALSE(saved[0].empty()) << "the game saved no match";
  EXPECT_EQ(Json::parse(saved[0])["stage"], 1) << "the plan ends in the next stage";
  for (std::size_t i = 1; i < saved.size(); ++i)
    EXPECT_TRUE(saved[i] == saved[0]) << "run " << i << " (sound " << (soundOn[i] ? "on" : "off")
                                      << ") saved another match than run 0 (sound on):\n"
                                      << saved[i];
}

}  // namespace
