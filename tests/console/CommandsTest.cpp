#include <filesystem>
#include <functional>

#include "ConsoleFixture.h"
#include "platform/app/AppInfo.h"
#include "platform/fs/BackgroundWriter.h"
#include "rules/GameExecutors.h"
#include "rules/MatchReplay.h"

namespace ConsoleTest {
namespace {

namespace Eng = Platform::Engine;
using CommandsTest = ConsoleFixture;

TEST_F(CommandsTest, PlayerRecordCommandsAreSavedAtOnce) {
  struct Case {
    const char* line;
    // Judges the player record as read back from disk, not the one in memory.
    std::function<bool(const Json&)> onDisk;
  };
  // The cases build on one another in one record. "unlock shuffle" has to come before "unlock
  // all", since it also checks that Bomb is still locked.
  const Case cases[] = {
      {"coins 500", [](const Json& r) { return r["coin"] == 500; }},
      {"stock rocket 9", [](const Json& r) { return r["powerupQuantities"]["Rocket"] == 9; }},
      {"stock ChangeColor 0", [](const Json& r) { return r["powerupQuantities"]["ChangeColor"] == 0; }},
      {"unlock shuffle",
       [](const Json& r) {
         return r["powerupUnlocked"]["Shuffle"] == true && r["powerupUnlocked"]["Bomb"] == false;
       }},
      {"unlock all",
       [](const Json& r) {
         for (const char* item : {"ChangeColor", "Shuffle", "Rocket", "Bomb"})
           if (r["powerupUnlocked"][item] != true) return false;
         return true;
       }},
  };
  Toggle();
  ASSERT_TRUE(console->IsOpen());
  for (const Case& c : cases) {
    Type(c.line);
    EXPECT_TRUE(c.onDisk(SavedRecord())) << c.line << ": " << SavedRecord().dump();
  }
}

TEST_F(CommandsTest, BadArgumentsSayWhatIsExpectedAndChangeNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  // No match is opened in this test, so win, gift, chest and board stop at their check for a
  // running match. "reset confirm" is refused because no plain reset came before it.
  const Case cases[] = {
      {"coins", "coins: missing arguments; usage: coins N"},
      {"coins 5 6", "coins: too many arguments; usage: coins N"},
      {"coins lots", "coins: expected a whole number from 0 to 2147483647, got 'lots'"},
      {"coins -5", "coins: expected a whole number from 0 to 2147483647, got '-5'"},
      {"stock gem 3", "stock: unknown item 'gem'; expected one of changecolor, shuffle, rocket, bomb"},
      {"stock bomb 1.5", "stock: expected a whole number from 0 to 99999, got '1.5'"},
      {"unlock gem", "unlock: unknown item 'gem'; expected all or one of changecolor, shuffle, rocket, bomb"},
      {"stage 0", "stage: expected a stage from 1 to 100000, got '0'"},
      {"win", "win: no match is running; start one with stage N or scene MainGame"},
      {"timescale fast", "timescale: expected a number from 0 to 20, got 'fast'"},
      {"scene Nowhere", "scene: no scene 'Nowhere'; expected one of MainGame, MainMenu"},
      {"screenshot ../../etc/x",
       "screenshot: '../../etc/x' is not a plain file name (letters, digits, . _ -)"},
      {"ads fill maybe", "ads: expected fill on|off, show interstitial|rewarded|banner, or consent"},
      {"remote stag_ads", "remote: expected KEY VALUE, or clear"},
      {"reset confirm", "reset: enter reset first, then reset confirm"},
      {"gift", "gift: no match is running; start one with stage N or scene MainGame"},
      {"chest", "chest: no match is running; start one with stage N or scene MainGame"},
      {"board b.json", "board: no match is running"},
      {"frobnicate 1", "unknown command 'frobnicate'; type help for the list"},
  };
  for (const Case& c : cases) {
    const Console::Reply reply = console->Submit(c.line);
    EXPECT_FALSE(reply.ok) << c.line;
    // Only the start of the reply is compared, so it may go on after the expected text.
    EXPECT_TRUE(reply.text.starts_with(c.message)) << c.line << " -> " << reply.text;
  }
  // The reply reached the log viewer as a warning.
  const auto lines = Console::LogRing::Process().Lines();
  ASSERT_FALSE(lines.empty());
  // The last case is the unknown command, so its reply is the newest line in the ring.
  EXPECT_EQ(lines.back().level, Platform::LogLevel::Warning);
  EXPECT_NE(lines.back().text.find("frobnicate"), std::string::npos);
  // A save still waiting in the writer would make the missing file prove nothing.
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_FALSE(std::filesystem::exists(dir / "SharedData/Common"));
}

TEST_F(CommandsTest, StageStartsAMatchThereThroughTheRules) {
  OpenGame();
  Toggle();
  Type("stage 3");
  Run(0.5f);
  // Stage 3 on screen is stage 2 in the data, with the score that reached it.
  const Json saved = SavedMatch();
  EXPECT_EQ(saved["stage"], 2);
  // Targets are indexed from 0, so index 1 is the target of stage 2 on screen, the one that must
  // be passed to enter stage 3.
  EXPECT_EQ(saved["score"], SceneTest::Assets().levelConfig->GetTargetPoint(1));
  const MatchRecord* playing = User().PlayingMatchRecord();
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->stage, 2);
}

TEST_F(CommandsTest, WinGoesOnToTheNextStageAndLoseEndsTheMatch) {
  MainGameController* c = OpenGame();
  Settle(c);
  Toggle();
  c->SharedData()->isInTutorial = true;
  EXPECT_EQ(console->Submit("win").text, "win: a powerup tutorial is running; finish it first");
  c->SharedData()->isInTutorial = false;
  Type("win");
  EXPECT_EQ(Match(c).stage, 1);
  EXPECT_EQ(SavedMatch()["stage"], 1);
  EXPECT_EQ(console->Submit("win").text, "win: the board is busy with an animation; try again when it ends");
  Settle(c, 30);
  Type("lose");
  EXPECT_EQ(Match(c).GameState(), GameCore::GameState::Ended);
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_EQ(SavedMatch()["GameState"], 3) << "kept for its continue until the player declines it";
  EXPECT_EQ(console->Submit("lose").text, "lose: no stage is being played");
}

TEST_F(CommandsTest, GiftAndChestFlyTheirButtonsInThroughTheMatch) {
  MainGameController* c = OpenGame();
  Settle(c);
  UIController* ui = c->SharedData()->uiController;
  Toggle();
  // The first chest of the shipped tuning is due at stage 3 on screen.
  EXPECT_EQ(console->Submit("chest").text,
            "chest: the next chest is due at stage 3; this match is at stage 1");
  // The refused command must leave the button inactive.
  EXPECT_FALSE(ui->buttonStageReward->GetNode()->ActiveSelf());
  Type("gift");
  EXPECT_TRUE(ui->buttonRandomGift->GetNode()->ActiveSelf());
  Type("stage 3");
  Run(0.5f);
  // The controller is looked up again in the active scene, because the stage command started a new
  // match and the earlier pointers may no longer belong to it.
  c = GameScenes::FindController(engine->ActiveScene());
  Settle(c, 30);
  Type("chest");
  Run(0.2f);
  EXPECT_TRUE(c->SharedData()->uiController->buttonStageReward->GetNode()->ActiveSelf());
}

TEST_F(CommandsTest, BoardLoadsAFileIntoTheMatchThroughTheRules) {
  MainGameController* c = OpenGame();
  Settle(c);
  Toggle();
  // Writes a board file into the test's data folder and returns its path for the command line.
  auto write = [&](const char* name, const std::string& text) {
    const auto path = dir / name;
    TestSupport::WriteFile(path, text);
    return path.string();
  };
  // Column 0 holds a pair of colour 3, column 1 one tile of colour 1; everything else is empty.
  std::string columns;
  // Builds ten columns of ten cells each. The first two cells come from the choice by column and
  // the inner loop adds eight nulls, so column 0 becomes [3,3,null,...] and column 1
  // [1,null,null,...].
  for (int col = 0; col < 10; ++col) {
    std::string cells = col == 0 ? "3,3" : col == 1 ? "1,null" : "null,null";
    for (int row = 2; row < 10; ++row) cells += ",null";
    columns += (col ? ",[" : "[") + cells + "]";
  }
  Type("board " + write("pair.json", R"({"tiles": [)" + columns + "]}"));
  Settle(c, 30);
  const Json saved = SavedMatch();
  // The saved tiles are indexed by column and then by row, so [0][0] and [0][1] are the pair in
  // column 0.
  EXPECT_EQ(saved["tiles"][0][0]["typeId"], 3);
  EXPECT_EQ(saved["tiles"][0][1]["typeId"], 3);
  EXPECT_EQ(saved["tiles"][1][0]["typeId"], 1);
  EXPECT_TRUE(saved["tiles"][1][1].is_null());
  EXPECT_EQ(Match(c).GameState(), GameCore::GameState::Playing);

  // Valid JSON with a single column: the command refuses it by its column count, and the reply
  // quotes what it found.
  const std::string bad = write("bad.json", R"({"tiles": [[7]]})");
  EXPECT_EQ(console->Submit("board " + bad).text,
            "board: " + bad + ": tiles: expected 10 columns, found [[7]]");

  // A board with no group left ends the stage as a last move would: the bonus of three tiles left
  // reaches the first target, so the next stage opens.
  std::string lone = columns;
  // The first "3,3" is the pair in column 0. Making it "3,2" leaves three tiles of colours 3, 2
  // and 1, so no two match.
  lone.replace(lone.find("3,3"), 3, "3,2");
  Type("board " + write("lone.json", R"({"tiles": [)" + lone + "]}"));
  Settle(c, 30);
  EXPECT_EQ(Match(c).stage, 1);
  EXPECT_EQ(SavedMatch()["stage"], 1);
}

TEST_F(CommandsTest, ReplaySaveWritesTheMatchsReplayUnderAPlainNameOnly) {
  MainGameController* c = OpenGame();
  Settle(c);
  Toggle();
  for (const char* name : {"../outside", "/tmp/x", ".hidden", "SaveGame.replay", "SaveGame"})
    EXPECT_EQ(console->Submit(std::string("replay save ") + name).text,
              fmt::format("replay: '{}' is not a plain file name (letters, digits, . _ -) other than "
                          "SaveGame.replay",
                          name));
  EXPECT_EQ(console->Submit("replay load mine").text, "replay: expected 'save NAME', got 'load'");
  Type("replay save mine");
  Platform::BackgroundWriter::Shared().Flush();
  const MatchReplay replay = ReplayFormat::Parse(TestSupport::ReadFile(dir / "mine.replay"));
  EXPECT_EQ(replay.end, ReplayFormat::Hash(TestSupport::ReadFile(dir / SaveGameFormat::kFileName)));
  EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "outside.replay"));
}

TEST_F(CommandsTest, ResetEmptiesTheDataFolderOnlyAfterConfirmation) {
  Toggle();
  Type("coins 500");
  Platform::BackgroundWriter::Shared().Flush();
  ASSERT_TRUE(std::filesystem::exists(dir / "SharedData/Common"));
  Type("reset");
  // The first reset only prepares the command; the data stays until the confirmation.
  EXPECT_TRUE(std::filesystem::exists(dir / "SharedData/Common"));
  Type("reset confirm");
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "SharedData"));
  // The record in memory must be emptied as well as the folder, otherwise the 500 coins would
  // still be in play.
  EXPECT_EQ(User().coin, 0);
}

TEST_F(CommandsTest, RemoteOverridesWinForThisRun) {
  Platform::RemoteConfigService service({});
  service.SetDefaults({{"stag_ads", "{}"}});
  Toggle();
  // The value contains a space and must arrive whole: the rest of the line after the key is taken
  // as the value.
  Type("remote stag_ads {\"a\": 1}");
  EXPECT_EQ(service.GetValue("stag_ads"), "{\"a\": 1}");
  Type("remote clear");
  // Clearing removes the override, and the default shows through again.
  EXPECT_EQ(service.GetValue("stag_ads"), "{}");
}

TEST_F(CommandsTest, WhileOpenNoTouchOrKeyReachesTheBoard) {
  MainGameController* c = OpenGame();
  Settle(c);
  // A cell of a group, where the player's tap selects it (two-tap mode).
  int col = 0, row = 0;
  // Walks the cells row by row, so i = 23 gives column 3, row 2, and stops at the first cell from
  // which the rules would select a group.
  for (int i = 0; i < 100 && TapOnTileActionExecutor::GetSelectingTiles(Match(c), col, row).empty(); ++i)
    col = i % 10, row = i / 10;
  const auto world = c->SharedData()->visualHelper->BoardPos(col, row, 0);
  const Platform::Vector2 screen = engine->MainCamera().WorldToScreen({world.x, world.y});
  // Pointer input is given in a 1080 by 1920 reference space. On a screen 540 pixels wide, x = 270
  // becomes 270 * 1080 / 540 = 540.
  const Platform::Vector2 ref{screen.x * 1080 / engine->ScreenSize().x,
                              screen.y * 1920 / engine->ScreenSize().y};
  // Press and release go into separate steps, so the engine sees the pointer held for one step
  // before it is let go.
  auto tap = [&] {
    engine->InjectPointer(Eng::ScriptEntry::Kind::Down, ref);
    engine->Step(kDt);
    engine->InjectPointer(Eng::ScriptEntry::Kind::Up, ref);
    engine->Step(kDt);
    Run(0.1f);
  };

  Toggle();
  tap();
  engine->InjectKey("Escape");  // closes the console, and does not leave the scene
  engine->Step(kDt);
  EXPECT_FALSE(console->IsOpen());
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);
  // The tap made while the console was open selected nothing.
  EXPECT_TRUE(Match(c).selectingTiles.empty());

  // The same tap selects a group once the console is closed, which proves that the first one was
  // held back and had not simply missed.
  tap();
  EXPECT_FALSE(Match(c).selectingTiles.empty());
}

TEST(ConsoleReleaseTest, APlayersRunHasNoConsole) {
  // With the debug build and the development environment both off, Install must return null. These
  // switches are process-wide, so the test puts them back at its end.
  Platform::AppInfo::OverrideDebugBuild(false);
  Platform::AppInfo::SetDevelopmentEnvironment(false);
  Eng::EngineOptions options;
  options.headless = true;
  options.width = 108;
  options.height = 192;
  Eng::Engine engine(options);
  ASSERT_TRUE(engine.Init());
  EXPECT_EQ(Console::DevConsole::Install(engine, {}), nullptr);
  // The key reaches the game, and nothing of the console is in the scene.
  engine.InjectKey("`");
  engine.Step(0.016f);
  EXPECT_TRUE(engine.GetInput().KeyDown("`"));
  EXPECT_EQ(engine.PersistentScene().Root().ChildCount(), 0u);

  // The development environment alone is enough for Install, although the debug build is still
  // overridden to false.
  Platform::AppInfo::SetDevelopmentEnvironment(true);
  auto console = Console::DevConsole::Install(engine, {});
  EXPECT_TRUE(console);
  // The console is destroyed while the engine it was installed in still exists.
  console.reset();
  Platform::AppInfo::SetDevelopmentEnvironment(false);
  Platform::AppInfo::OverrideDebugBuild(std::nullopt);
}

}  // namespace
}  // namespace ConsoleTest
