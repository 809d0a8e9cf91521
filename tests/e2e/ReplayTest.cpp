#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BoardOnCanvas.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/fs/BackgroundWriter.h"
#include "rules/BoardSetup.h"
#include "rules/MainGameData.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "scene/MainGameController.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using TestSupport::TempDir;
using namespace Tessel;

TestSupport::RunResult RunGame(const TempDir& dir, const std::string& args) {
  return TestSupport::RunShell("'" + TestSupport::GameBinary().string() + "' " + args, dir / "output.txt");
}

// Five blocks of one colour, two columns wide and the whole height.
void WriteBlocksMatch(const fs::path& data) {
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) grid[c][r] = c / 2;
  MainGameData match;
  BoardSetup::Fill(match, grid);
  for (int t = 0; t < 5; ++t) match.sprIndice[t] = 0;
  match.turn = 1;
  match.SetGameState(GameCore::GameState::Playing);
  TestSupport::WriteFile(data / SaveGameFormat::kFileName,
                         SaveGameFormat::Serialize(match, *MainGameController::serializerSettings()));
}

void WritePlayer(const fs::path& data) {
  DataSystem system(data);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  UserData& user = *system.Get<UserData>();
  user.receiveWelcomeGift = true;
  user.powerupUnlocked[PowerupType::Rocket] = true;
  user.powerupQuantities[PowerupType::Rocket] = 3;
  user.Save(false);
  Platform::BackgroundWriter::Shared().Flush();
}

// Two-tap: the first block goes with two taps, then the rocket's button arms it and a tap clears
// the column that slid into its place.
std::string Script() {
  const auto cell = E2e::CellOnCanvas(0, 0);
  const Json at = {static_cast<int>(cell.x), static_cast<int>(cell.y)};
  return Json::array({{{"at", 5.0}, {"tap", at}},
                      {{"at", 5.6}, {"tap", at}},
                      {{"at", 12.0}, {"tap", {668, 1642}}},
                      {{"at", 12.5}, {"tap", at}}})
      .dump();
}

TEST(ReplayTest, AScriptedMatchReplayedTwiceReproducesItsSavedMatchByteForByte) {
  TempDir dir;
  const fs::path game = dir / "game";
  fs::create_directories(game);
  WriteBlocksMatch(game);
  WritePlayer(game);
  TestSupport::GiveConsent(game);
  TestSupport::WriteFile(dir / "script.json", Script());
  const auto played = RunGame(dir, fmt::format("--data-dir '{}' --headless --size 540x960 --fixed-dt 0.02 "
                                               "--start-at first-scene --frames 800 --seed 5 --script '{}'",
                                               game.string(), (dir / "script.json").string()));
  ASSERT_EQ(played.code, 0) << played.output;
  const std::string saved = TestSupport::ReadFile(game / SaveGameFormat::kFileName);
  // Both moves are in it: 20 tiles popped, then a column of 10 by the rocket.
  const Json match = Json::parse(saved);
  EXPECT_EQ(match["score"], 5 * 20 * 20 + 20);
  const auto replay = ReplayFormat::Parse(TestSupport::ReadFile(game / ReplayFormat::kFileName));
  ASSERT_EQ(replay.inputs.size(), 3u);  // the restore, the pop, the rocket
  EXPECT_EQ(replay.inputs[1].kind, ReplayInput::Kind::Pop);
  EXPECT_EQ(replay.inputs[2].kind, ReplayInput::Kind::Rocket);

  for (const char* out : {"first.data", "second.data"}) {
    const auto r = RunGame(dir, fmt::format("replay '{}' --out '{}'",
                                            (game / ReplayFormat::kFileName).string(), (dir / out).string()));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("stage 1, score 2020\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("matches the saved match"), std::string::npos) << r.output;
    EXPECT_EQ(TestSupport::ReadFile(dir / out), saved) << out;
  }

  // On screen, through taps on the board: the same saved match.
  const auto onScreen =
      RunGame(dir, fmt::format("replay '{}' --headless --data-dir '{}' --size 540x960 "
                               "--fixed-dt 0.02 --frames 900",
                               (game / ReplayFormat::kFileName).string(), (dir / "screen").string()));
  ASSERT_EQ(onScreen.code, 0) << onScreen.output;
  EXPECT_EQ(TestSupport::ReadFile(dir / "screen" / SaveGameFormat::kFileName), saved);
  // Never over a folder that holds anything: it would replace a player's saved match.
  const auto refused = RunGame(dir, fmt::format("replay '{}' --headless --data-dir '{}' --frames 10",
                                                (game / ReplayFormat::kFileName).string(), game.string()));
  EXPECT_EQ(refused.code, 2) << refused.output;
  EXPECT_NE(refused.output.find("expected a new or empty folder"), std::string::npos) << refused.output;
  EXPECT_EQ(TestSupport::ReadFile(game / SaveGameFormat::kFileName), saved);
}

// One clear line and a non-zero exit, never a game played from a file it cannot follow.
TEST(ReplayTest, ANewerOrDamagedReplayIsRefusedWithOneLine) {
  TempDir dir;
  const std::string newer = R"({"format": 99, "start": "whatever the future holds"})";
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"newer", newer, "made by a newer Tessel (replay format 99)"},
      {"truncated", R"({"format": 1, "start": "{\"stage\":0)", "not a whole replay"},
      {"not json", "SaveGame", "not a whole replay"},
      {"empty", "", "not a whole replay"},
  };
  for (const auto& c : cases) {
    TestSupport::WriteFile(dir / "bad.replay", c.text);
    const auto r = RunGame(dir, fmt::format("replay '{}'", (dir / "bad.replay").string()));
    EXPECT_EQ(r.code, 2) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.name << ": " << r.output;
  }
}

}  // namespace
