#include <gtest/gtest.h>

#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

#include "BoardOnCanvas.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/engine/Components.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/random/Random.h"
#include "rules/GameExecutors.h"
#include "rules/LevelConfig.h"
#include "rules/SaveGameFormat.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel;
using TestSupport::TempDir;

using TestSupport::RunResult;

// With a step of 0.02, 50 frames make a second: 300 frames last 6 seconds and 400 last 8, which
// limits the times a script can use.
RunResult RunGame(const TempDir& dir, const std::string& args) {
  auto out = dir / "output.txt";
  return TestSupport::RunShell("'" + TestSupport::GameBinary().string() + "' --data-dir '" +
                                   dir.Path().string() +
                                   "' --headless --size 540x960 --fixed-dt 0.02 --seed 5 " + args,
                               out);
}

std::shared_ptr<MainGameData> ReadSave(const TempDir& dir) {
  return SaveGameFormat::Deserialize(TestSupport::ReadFile(dir / "SaveGame.data"));
}

// The rules alone, over a copy of the player's data folder: what a tap on this match must give.
class Referee {
 public:
  explicit Referee(const TempDir& playerDir) {
    std::filesystem::copy(playerDir.Path() / "SharedData", _dir.Path() / "SharedData",
                          std::filesystem::copy_options::recursive);
    _system = std::make_shared<DataSystem>(_dir.Path());
    _system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    _system->Load();
    RuleContext rules;
    rules.levels = std::make_shared<const LevelConfig>(
        LevelConfig::Load(TestSupport::SourceDir() / "assets" / "config" / "level_config.json"));
    rules.records = _system;
    rules.wallet = std::make_shared<Wallet>(*_system->Get<UserData>());
    rules.random = &_random;
    rules.store = std::make_shared<FolderFileStore>(_dir.Path(), Platform::BackgroundWriter::Shared());
    RegisterRuleExecutors(_hub, std::move(rules));
  }
  std::shared_ptr<MainGameData> Tap(std::shared_ptr<MainGameData> match, TilePos pos, int times) {
    _hub.ReplaceGameData(match);
    for (int i = 0; i < times; ++i) _hub.Process(std::make_shared<TapOnTileAction>(pos));
    return _hub.GameData();
  }

 private:
  TempDir _dir;
  std::shared_ptr<DataSystem> _system;
  // A tap draws nothing; a stage's new board would.
  Platform::SeededRandom _random{1};
  GameCore::GameHub<MainGameData> _hub;
};

// Scans column by column from (0, 0) and returns the first cell that belongs to a group, with the
// group's size. Without one it gives size 0 and (-1, -1), so callers must check the size before
// using the cell.
TilePos SomeGroup(const MainGameData& data, std::size_t& size) {
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) {
      auto group = TapOnTileActionExecutor::GetSelectingTiles(data, c, r);
      if (!group.empty()) {
        size = group.size();
        return {c, r};
      }
    }
  size = 0;
  return {-1, -1};
}

// Writes the choice to the player's folder between launches. The next game reads it from there,
// and so does the Referee through its copy.
void SetSingleTap(const TempDir& dir, bool singleTap) {
  DataSystem system(dir.Path());
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  system.Get<UserData>()->isSingleTap = singleTap;
  system.Get<UserData>()->Save(false);
}

// Plays a few real taps headless: after each removal the saved match is what the rules make of the
// match it was restored from, so every launch restored the board it had saved.
TEST(PlaySceneTest, EveryRemovalIsSavedAndTheNextLaunchRestoresTheSavedBoard) {
  TempDir dir;
  TestSupport::GiveConsent(dir.Path());
  // No saved match: the menu comes first, and New Game opens the game, which saves its new match.
  TestSupport::WriteFile(dir / "menu.json", R"([{"at": 0.3, "tap": [540, 1070]}])");
  auto first =
      RunGame(dir, "--start-at first-scene --frames 300 --script '" + (dir / "menu.json").string() + "'");
  ASSERT_EQ(first.code, 0) << first.output;
  ASSERT_TRUE(std::filesystem::exists(dir / "SaveGame.data")) << first.output;

  for (int turn = 0; turn < 3; ++turn) {
    const bool singleTap = turn == 2;
    SetSingleTap(dir, singleTap);
    const std::string beforeText = TestSupport::ReadFile(dir / "SaveGame.data");
    auto before = SaveGameFormat::Deserialize(beforeText);
    std::size_t size = 0;
    const TilePos cell = SomeGroup(*before, size);
    ASSERT_GE(size, 2u);
    const auto px = E2e::CellOnCanvas(cell.col, cell.row);
    std::string script = fmt::format(R"([{{"at": 5.2, "tap": [{}, {}]}})", px.x, px.y);
    if (!singleTap) script += fmt::format(R"(, {{"at": 5.6, "tap": [{}, {}]}})", px.x, px.y);
    script += "]";
    TestSupport::WriteFile(dir / "taps.json", script);
    auto run =
        RunGame(dir, "--start-at first-scene --frames 400 --script '" + (dir / "taps.json").string() + "'");
    ASSERT_EQ(run.code, 0) << run.output;

    std::shared_ptr<MainGameData> expected;
    {
      Referee referee(dir);
      expected = referee.Tap(SaveGameFormat::Deserialize(beforeText), cell, singleTap ? 1 : 2);
    }
    auto after = ReadSave(dir);
    EXPECT_EQ(SaveGameFormat::BoardText(*after), SaveGameFormat::BoardText(*expected)) << "turn " << turn;
    EXPECT_EQ(after->score, before->score + 5 * static_cast<int>(size * size)) << "turn " << turn;
    EXPECT_EQ(after->turn, before->turn + 1) << "turn " << turn;
  }
}

// The settings as a player meets them: from the main menu's button, each switch pressed once, then
// the support mail; the choices are on disk for the next launch.
TEST(PlaySceneTest, SettingsChosenFromTheMenuAreSavedAndTheSupportMailIsBuilt) {
  TempDir dir;
  {
    DataSystem system(dir.Path());
    system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
    system.Load();
    system.Get<UserData>()->receiveWelcomeGift = true;
    system.Get<UserData>()->Save(false);
  }
  // Settings button; then the music, sound and tap rows; then Support.
  TestSupport::WriteFile(dir / "settings.json",
                         R"([{"at": 1.0, "tap": [120, 120]}, {"at": 2.0, "tap": [540, 467]},
      {"at": 2.3, "tap": [540, 613]}, {"at": 2.6, "tap": [540, 759]}, {"at": 3.0, "tap": [750, 1363]}])");
  auto run =
      RunGame(dir, "--dev --scene MainMenu --frames 200 --script '" + (dir / "settings.json").string() + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Open address: mailto:?to=support%40tessel.example&subject=%5BTS%20"),
            std::string::npos)
      << run.output;

  DataSystem system(dir.Path());
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  const UserData& user = *system.Get<UserData>();
  EXPECT_FALSE(user.enableMusic);
  EXPECT_FALSE(user.enableSound);
  EXPECT_TRUE(user.isSingleTap);
}

}  // namespace
