#include "RulesFixture.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/json/Json.h"
#include "support/LogCapture.h"

namespace RulesTest {
namespace {

using Strings = std::vector<std::string>;

// Compared as a whole list, so the order counts and an extra event fails the test. New and custom
// matches have to announce themselves in the same way.
const Strings kStartEvents = {"UpdateScoreEvent", "UpdatePowerupStateEvent",     "UpdateStageEvent",
                              "UpdateCoinEvent",  "UpdateScoreDescriptionEvent", "NewGameEvent"};

class MatchTest : public RulesFixture {
 protected:
  std::filesystem::path SavePath() const { return dir / "SaveGame.data"; }
  // Once the queued saves are written.
  bool SaveExists() const {
    // Without the flush the answer would depend on how far the writer has got.
    Platform::BackgroundWriter::Shared().Flush();
    return std::filesystem::exists(SavePath());
  }

  // The game scene's standing end-of-turn requests.
  void StandingRequests(bool deleteWhenEnded = true) {
    auto settings = std::make_shared<SerializerSettings>();
    hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
    hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, "SaveGame.data", deleteWhenEnded));
    hub.EnqueueEndTurn(std::make_shared<LogBoardAction>());
  }

  // What the game scene sends when it starts.
  void StartScene() {
    auto settings = std::make_shared<SerializerSettings>();
    // The order of the branches decides which source wins: a cached record beats the save file,
    // and a new match is dealt only when the load comes back invalid. Passing true takes the
    // record out of the cache, so the next visit does not start the same custom match again.
    if (auto record = MemCache::Get<MatchRecord>("custom_game", true)) {
      hub.Process(std::make_shared<NewCustomGameAction>(record));
    } else if (hub.Process(std::make_shared<LoadGameAction>(settings, "SaveGame.data")).isValid) {
      hub.Process(std::make_shared<RemapDataAction>());
    } else {
      hub.Process(std::make_shared<NewGameAction>());
    }
  }
};

TEST_F(MatchTest, NewMatchDealsABoardAndTrimsTheRecords) {
  // A record is {stage, score, isPlaying}. The list ends at five entries again, so the one with
  // 100 points has to go, although the new match joins with a lower score of 0.
  User().matchRecords = {{4, 900, false}, {3, 700, true}, {2, 500, false}, {1, 300, false}, {0, 100, false}};
  EXPECT_TRUE(hub.Process(std::make_shared<NewGameAction>()).isValid);
  EXPECT_EQ(EventNames(), kStartEvents);
  const auto& score = *All<UpdateScoreEvent>()[0];
  EXPECT_EQ(score.newScore, 0);
  EXPECT_TRUE(score.anim);
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Playing);
  EXPECT_EQ(Data().Version(), 1);
  ASSERT_EQ(Data().sprIndice.size(), 5u);
  for (auto [colour, index] : Data().sprIndice) EXPECT_TRUE(index >= 0 && index <= 4) << colour;
  ExpectPositionsConsistent();

  const auto& records = User().matchRecords;
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].score, 900);
  EXPECT_FALSE(records[1].isPlaying) << "the old playing record lets go";
  EXPECT_EQ(records[3].score, 300);
  EXPECT_EQ(records[4].score, 0) << "lowest dropped, the new one sorts last";
  EXPECT_TRUE(records[4].isPlaying);
  // Compares addresses, so the playing record has to be the entry inside the list and not a copy
  // of it.
  EXPECT_EQ(User().PlayingMatchRecord(), &records[4]);
}

TEST_F(MatchTest, CustomMatchFromTheMemoryCacheIgnoresTheSaveFile) {
  // Bait: a load of this text would move it to SaveGame.data.bad, and the check for that file
  // below would then fail.
  TestSupport::WriteFile(SavePath(), "not even JSON");
  User().matchRecords = {{6, 1500, true}, {3, 800, false}};
  // The cache receives a copy. The isPlaying flag checked later on the user's own list therefore
  // shows that the action found the stored entry and did not just mark the object it was given.
  MemCache::Set("custom_game", std::make_shared<MatchRecord>(User().matchRecords[1]), MemCache::kInfinity);
  StandingRequests();
  StartScene();

  EXPECT_EQ(Data().stage, 3);
  EXPECT_EQ(Data().score, 800);
  EXPECT_EQ(Data().lastScore, 800);
  EXPECT_EQ(Data().turn, 1) << "the starting turn counts";
  EXPECT_EQ(EventNames(), kStartEvents);
  EXPECT_EQ(All<UpdateScoreEvent>()[0]->oldScore, 0);
  EXPECT_EQ(All<UpdateScoreEvent>()[0]->newScore, 800);
  EXPECT_FALSE(User().matchRecords[0].isPlaying);
  EXPECT_TRUE(User().matchRecords[1].isPlaying);
  EXPECT_EQ(MemCache::Get<MatchRecord>("custom_game", false), nullptr) << "consumed";
  EXPECT_FALSE(std::filesystem::exists(dir / "SaveGame.data.bad")) << "the file was never looked at";
  EXPECT_NE(TestSupport::ReadFile(SavePath()), "not even JSON") << "rewritten by the end-of-turn save";
}

TEST_F(MatchTest, SaveFileWithThreeEmptyCellsRoundTrips) {
  StartOn({"0 1 2 3 4 0 1 2 3 4", "1 2 3 4 0 1 2 3 4 0"});
  hub.Process(std::make_shared<NewGameAction>());
  // NewGameAction has dealt all 100 cells over the picture, so emptying three leaves the 97 tiles
  // counted below.
  Data().tiles[9][9].reset();
  Data().tiles[9][8].reset();
  Data().tiles[8][9].reset();
  Data().stage = 3;
  Data().score = 1234;
  Data().lastScore = 1000;
  Data().isStageClear = true;
  Data().isShowRandomGift = true;
  Data().turn = 7;
  Data().sprIndice = {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}};

  const std::string text = SaveGameFormat::Serialize(Data());
  const auto json = Platform::Json::Parse(text);
  Strings keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // The list fixes both the set and the order of the keys. selectingTiles is not among them, which
  // is why the selection comes back empty at the end.
  EXPECT_EQ(keys, (Strings{"stage", "score", "lastScore", "isStageClear", "isShowRandomGift", "turn", "tiles",
                           "sprIndice", "Version", "GameState"}));
  EXPECT_EQ(text.find("$type"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  int nulls = 0, objects = 0;
  for (const auto& column : json["tiles"])
    for (const auto& cell : column) (cell.is_null() ? nulls : objects) += 1;
  EXPECT_EQ(nulls, 3);
  EXPECT_EQ(objects, 97);
  // Sending the expected text through Parse and Dump gives it the same spacing as the real one, so
  // keys and values alone are compared.
  EXPECT_EQ(json["tiles"][0][0].dump(),
            Platform::Json::Dump(Platform::Json::Parse(
                R"({"id":)" + std::to_string(Data().tiles[0][0]->id) + R"(,"typeId":)" +
                std::to_string(Data().tiles[0][0]->typeId) + R"(,"pos":{"col":0,"row":0}})")));
  EXPECT_EQ(json["sprIndice"].dump(), R"({"0":4,"1":3,"2":2,"3":1,"4":0})");
  // The number for Playing, the state in which NewGameAction left the match.
  EXPECT_EQ(json["GameState"], 2);

  const auto back = SaveGameFormat::Deserialize(text);
  EXPECT_EQ(SaveGameFormat::Serialize(*back), text);
  EXPECT_EQ(back->Version(), Data().Version());
  EXPECT_TRUE(back->selectingTiles.empty());
}

TEST_F(MatchTest, SavedAfterChangingTurnsOnlyAndRestoredWithTheBadge) {
  StandingRequests();
  User().isSingleTap = false;
  StartScene();
  ASSERT_TRUE(SaveExists()) << "a new match is saved at once";
  const std::string first = TestSupport::ReadFile(SavePath());

  // A selection only (two-tap mode) writes nothing and logs nothing.
  TestSupport::LogCapture log;
  TilePos pair{-1, -1};
  for (int c = 0; c < 10 && pair.col < 0; ++c)
    for (int r = 0; r < 10 && pair.col < 0; ++r)
      if (!TapOnTileActionExecutor::GetSelectingTiles(Data(), c, r).empty()) pair = TilePos(c, r);
  ASSERT_GE(pair.col, 0);
  Tap(pair.col, pair.row);
  EXPECT_EQ(TestSupport::ReadFile(SavePath()), first);
  EXPECT_FALSE(log.Contains("v1 \n"));

  Tap(pair.col, pair.row);
  EXPECT_NE(TestSupport::ReadFile(SavePath()), first);
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, "v1 \n"), 1) << "logged with the version before the bump";

  Data().isStageClear = true;
  hub.Process(std::make_shared<UpdateScoreCommand>(0));
  // The save runs at the end of the turn, before the version is bumped.
  const std::string saved = TestSupport::ReadFile(SavePath());
  auto current = Platform::Json::Parse(SaveGameFormat::Serialize(Data()));
  current["Version"] = Data().Version() - 1;
  EXPECT_EQ(Platform::Json::Dump(current), saved);

  // The next visit of the game scene.
  GameCore::GameHub<MainGameData> next;
  RegisterRuleExecutors(next, Context());
  std::vector<Recorded> restored;
  next.Register(std::make_shared<Recorder<StageClearEvent>>(&restored));
  next.Register(std::make_shared<Recorder<UpdateScoreEvent>>(&restored));
  ASSERT_TRUE(next.Process(std::make_shared<LoadGameAction>(nullptr, "SaveGame.data")).isValid);
  next.Process(std::make_shared<RemapDataAction>());
  EXPECT_EQ(SaveGameFormat::Serialize(*next.GameData()), saved);
  ASSERT_EQ(restored.size(), 2u);
  const auto& score = static_cast<const UpdateScoreEvent&>(*restored[0].event);
  EXPECT_EQ(score.newScore, Data().score);
  EXPECT_FALSE(score.anim);
  const auto& badge = static_cast<const StageClearEvent&>(*restored[1].event);
  EXPECT_TRUE(badge.show);
  EXPECT_FALSE(badge.anim);
}

TEST_F(MatchTest, LostMatchDeletesTheSaveFile) {
  StandingRequests();
  // The last line of a picture is row 0, so tapping (0,0) takes the pair of 0s, the only group.
  // The 1s and 2s alternate in both directions, which leaves no further move.
  StartOn({". . 2 1 2 1 2 1 2 1", "0 0 1 2 1 2 1 2 1 2"});
  // Writes a save before the losing tap, so the final check sees a file being deleted and not one
  // that was never written.
  hub.Process(std::make_shared<UpdateScoreCommand>(0));
  ASSERT_TRUE(SaveExists());
  Tap(0, 0);
  ASSERT_EQ(Data().GameState(), GameCore::GameState::Ended);
  EXPECT_FALSE(SaveExists());
}

// The game scene keeps a lost match for its continue: a closed game shows the offer again, and only
// declining it removes the file.
TEST_F(MatchTest, ALostMatchKeptForItsContinueComesBackLostUntilDeclined) {
  StandingRequests(false);
  StartOn({". . 2 1 2 1 2 1 2 1", "0 0 1 2 1 2 1 2 1 2"});
  EXPECT_FALSE(hub.Process(std::make_shared<DiscardLostMatchAction>("SaveGame.data")).isValid)
      << "a match in play is never discarded";
  Tap(0, 0);
  ASSERT_EQ(Data().GameState(), GameCore::GameState::Ended);
  ASSERT_TRUE(SaveExists());
  const int score = Data().score, stage = Data().stage, lastScore = Data().lastScore;

  // The next launch.
  hub.ReplaceGameData(std::make_shared<MainGameData>());
  events.clear();
  StartScene();
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Ended);
  EXPECT_EQ(Data().score, score);
  EXPECT_EQ(Data().stage, stage);
  EXPECT_EQ(Data().lastScore, lastScore);
  ASSERT_EQ(All<EndGameEvent>().size(), 1u) << "the lost-stage popup again";
  EXPECT_EQ(All<EndGameEvent>()[0]->score, score);
  EXPECT_TRUE(All<CalculateBonusScoreEvent>().empty()) << "no second bonus";

  EXPECT_TRUE(hub.Process(std::make_shared<DiscardLostMatchAction>("SaveGame.data")).isValid);
  EXPECT_FALSE(SaveExists());
}

TEST_F(MatchTest, UnusableSaveFileStartsANewMatchAndIsKeptOnce) {
  auto good = [&] {
    MainGameData data;
    data.SetGameState(GameCore::GameState::Playing);
    BoardSetup::Fill(data, BoardSetup::FromPicture({"0 1", "1 0"}));
    for (int c = 0; c < 5; ++c) data.sprIndice[c] = c;
    return Platform::Json::Parse(SaveGameFormat::Serialize(data));
  };
  struct Case {
    const char* name;
    std::function<std::string()> text;
  };
  std::vector<Case> cases_;
  const Case cases[] = {
      {"not JSON", [] { return std::string("{\"stage\":"); }},
      {"not an object", [] { return std::string("[]"); }},
      {"nine columns",
       [&] {
         auto j = good();
         j["tiles"].erase(9);
         return j.dump();
       }},
      {"colour 5",
       [&] {
         auto j = good();
         j["tiles"][0][0]["typeId"] = 5;
         return j.dump();
       }},
      {"duplicate id",
       [&] {
         auto j = good();
         j["tiles"][1][0]["id"] = 0;
         return j.dump();
       }},
      {"id 100",
       [&] {
         auto j = good();
         j["tiles"][1][0]["id"] = 100;
         return j.dump();
       }},
      {"pos off its cell",
       [&] {
         auto j = good();
         j["tiles"][0][1]["pos"]["row"] = 0;
         return j.dump();
       }},
      {"missing key",
       [&] {
         auto j = good();
         j.erase("turn");
         return j.dump();
       }},
      {"negative stage",
       [&] {
         auto j = good();
         j["stage"] = -1;
         return j.dump();
       }},
      {"sprite 7",
       [&] {
         auto j = good();
         j["sprIndice"]["2"] = 7;
         return j.dump();
       }},
      {"initialized",
       [&] {
         auto j = good();
         j["GameState"] = 1;
         return j.dump();
       }},
      {"deeply nested field",
       [&] {
         std::string text = good().dump();
         const std::string deep = std::string(100000, '[') + std::string(100000, ']');
         return text.replace(text.find("\"turn\":") + 7, 1, deep);
       }},
  };
  // Values play would overflow by adding to them.
  for (const char* key : {"stage", "score", "lastScore", "turn", "Version"})
    cases_.push_back({key, [&good, key] {
                        auto j = good();
                        j[key] = 2147483647;
                        return j.dump();
                      }});
  for (const Case& k : cases) cases_.push_back(k);
  const auto bad = dir / "SaveGame.data.bad";
  for (const Case& k : cases_) {
    SCOPED_TRACE(k.name);
    events.clear();
    const std::string text = k.text();
    TestSupport::WriteFile(SavePath(), text);
    TestSupport::LogCapture log;
    EXPECT_FALSE(hub.Process(std::make_shared<LoadGameAction>(nullptr, "SaveGame.data")).isValid);
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "SaveGame.data.bad"), 1);
    EXPECT_FALSE(SaveExists());
    EXPECT_EQ(TestSupport::ReadFile(bad), text) << "only the latest bad file is kept";
    EXPECT_TRUE(events.empty());
  }
  // And a good one loads.
  TestSupport::WriteFile(SavePath(), good().dump());
  EXPECT_TRUE(hub.Process(std::make_shared<LoadGameAction>(nullptr, "SaveGame.data")).isValid);
  EXPECT_EQ(Data().tiles[1][1]->typeId, 1);
}

// A restored board without a group ends its stage at once instead of waiting for a tap that cannot
// come.
TEST_F(MatchTest, RestoredBoardWithoutAGroupEndsItsStage) {
  // The first board has tiles but no two equal neighbours; the second has no tiles at all.
  for (const auto& board : {BoardSetup::FromPicture({"0 1 0 1"}), BoardSetup::FromPicture({"."})}) {
    SCOPED_TRACE(board[0][0]);
    MainGameData saved;
    saved.SetGameState(GameCore::GameState::Playing);
    BoardSetup::Fill(saved, board);
    for (int c = 0; c < 5; ++c) saved.sprIndice[c] = c;
    TestSupport::WriteFile(SavePath(), SaveGameFormat::Serialize(saved));
    events.clear();
    StartScene();
    // No tap is sent, so the bonus has to come from StartScene alone, and a second one would be
    // counted as a failure.
    EXPECT_EQ(All<CalculateBonusScoreEvent>().size(), 1u) << "the end-of-stage bonus, once";
  }
}

// A match record read from the player's file may hold any int; the match starts inside the bounds.
TEST_F(MatchTest, CustomMatchFromAnExtremeRecordStartsInsideTheBounds) {
  User().matchRecords = {{2147483647, 2147483647, false}};
  MemCache::Set("custom_game", std::make_shared<MatchRecord>(User().matchRecords[0]), MemCache::kInfinity);
  StartScene();
  // Both numbers in the record are the largest int, which a load refuses. Without lowering them to
  // the limits of the save format, the match could write a save that it cannot read back.
  EXPECT_EQ(Data().stage, SaveGameFormat::kMaxStage);
  EXPECT_EQ(Data().score, SaveGameFormat::kMaxCount);
}

TEST_F(MatchTest, NoSaveFileIsAnInvalidLoad) {
  EXPECT_FALSE(hub.Process(std::make_shared<LoadGameAction>(nullptr, "SaveGame.data")).isValid);
  // With no file there is nothing to set aside, so an absent save must not be treated as a bad
  // one.
  EXPECT_FALSE(std::filesystem::exists(dir / "SaveGame.data.bad"));
}

TEST_F(MatchTest, BoardLogLine) {
  StartOn({"0 1 . 3", "4 0 1 2"});
  // Set by hand to give the log a known number. The line shows 6 because it is written before the
  // turn raises the version.
  Data().SetVersion(6);
  hub.EnqueueEndTurn(std::make_shared<LogBoardAction>());
  TestSupport::LogCapture log;
  hub.Process(std::make_shared<UpdateScoreCommand>(0));
  std::string expected = "v6 \n";
  // Rows are printed from the top, so eight empty ones come before the two of the picture. A hole
  // and an empty cell both print as an underscore, a space follows each cell, and the last row has
  // no line break.
  for (int i = 0; i < 8; ++i) expected += "_ _ _ _ _ _ _ _ _ _ \n";
  expected += "0 1 _ 3 _ _ _ _ _ _ \n4 0 1 2 _ _ _ _ _ _ ";
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, expected), 1);
}

}  // namespace
}  // namespace RulesTest
