#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// One pair and no other group anywhere: popping it ends the first stage far below its target.
BoardSetup::ColourGrid OnePair() {
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) grid[c][r] = (c + 2 * r) % 5;
  grid[1][0] = 0;
  return grid;
}

Json SavedMatch(const std::filesystem::path& game) {
  const auto file = game / SaveGameFormat::kFileName;
  return std::filesystem::exists(file) ? Json::parse(TestSupport::ReadFile(file)) : Json();
}

// A headless launch on a 9:16 screen of the canvas's own size, so that script taps are pixels.
void Launch(const TempDir& dir, const std::filesystem::path& game, const Json& script, float seconds) {
  TestSupport::WriteFile(dir / "script.json", script.dump());
  const auto r = TestSupport::RunShell(
      fmt::format("'{}' --data-dir '{}' --headless --size 1080x1920 --fixed-dt 0.02 --start-at first-scene "
                  "--frames {} --seed 5 --script '{}'",
                  TestSupport::GameBinary().string(), game.string(), static_cast<int>(seconds / 0.02f),
                  (dir / "script.json").string()),
      dir / "output.txt");
  ASSERT_EQ(r.code, 0) << r.output;
}

// The game is closed while "OUT OF MOVES" shows; the next launch offers the continue again, and
// taking it deals the stage anew.
TEST(LostMatchTest, AGameClosedAtTheLostStagePopupOffersTheContinueOnItsNextLaunch) {
  TempDir dir;
  const auto game = dir / "game";
  std::filesystem::create_directories(game);
  TestSupport::GiveConsent(game);
  MainGameData data;
  BoardSetup::Fill(data, OnePair());
  for (int t = 0; t < 5; ++t) data.sprIndice[t] = 0;
  data.SetGameState(GameCore::GameState::Playing);
  TestSupport::WriteFile(game / SaveGameFormat::kFileName,
                         SaveGameFormat::Serialize(data, *MainGameController::serializerSettings()));

  // A new player taps twice (two-tap mode) once the board has dropped in, then watches the bonus
  // count and the popup come; the run ends with the popup open.
  const auto pair = E2e::CellOnCanvas(0, 0);
  const Json tap = {pair.x, pair.y};
  Launch(dir, game, Json::array({{{"at", 2.5}, {"tap", tap}}, {{"at", 3.1}, {"tap", tap}}}), 16);
  const Json lost = SavedMatch(game);
  ASSERT_TRUE(lost.is_object()) << "the lost match was deleted before its continue was declined";
  EXPECT_EQ(lost["GameState"], 3);
  EXPECT_EQ(lost["score"], 20);

  // The free continue's button, in the middle of the popup.
  Launch(dir, game, Json::array({{{"at", 4.5}, {"tap", {540, 1118}}}}), 8);
  const Json continued = SavedMatch(game);
  ASSERT_TRUE(continued.is_object());
  EXPECT_EQ(continued["GameState"], 2) << "the continue was taken";
  EXPECT_EQ(continued["stage"], 0);
  EXPECT_EQ(continued["score"], 0) << "from the stage's start score";
  DataSystem system(game);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  EXPECT_TRUE(system.Get<UserData>()->useFreeContinue);
}

}  // namespace
