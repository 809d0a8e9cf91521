#include "RulesFixture.h"

namespace RulesTest {
namespace {

using Strings = std::vector<std::string>;

class StageTest : public RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // Starts each test with an empty signal queue, so the HasSignalInQueue checks see only what
    // the test's own requests raised.
    GameCore::SignalHub::ClearAll();
  }
};

// Events of a stage set-up, in order, without an unlock.
const Strings kNewStage = {"StageClearEvent", "NewGameEvent", "NewStateEvent", "UpdateStageEvent",
                           "UpdateMatchRecordEvent"};

// Returns the names from the first occurrence of first to the end. If it is missing the result is
// empty, so the comparison fails instead of matching by chance.
Strings After(const Strings& names, const std::string& first) {
  auto it = std::find(names.begin(), names.end(), first);
  return Strings(it, names.end());
}

TEST_F(StageTest, TargetReachedRaisesStageClearOnce) {
  // Target of stage 0 is 100; a group of 5 scores 125.
  StartOn({"2 3 2 3 2 3", "1 1 1 1 1 2", "3 4 3 4 3 4"});
  // A group of n scores 5 x n x n, here 5 x 25 = 125. After the fall the 2s at (4, 1) and (5, 1)
  // are neighbours, so a pair is left and the stage goes on although its target is reached.
  Tap(0, 1);
  EXPECT_TRUE(Data().isStageClear);
  const auto clears = All<StageClearEvent>();
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_TRUE(clears[0]->show);
  EXPECT_TRUE(clears[0]->anim);
  EXPECT_EQ(EventNames().back(), "StageClearEvent") << "after the score of the removal";

  events.clear();
  // Builds a fresh group at the left edge, out of reach of the pair of 2s. The second tap thus
  // scores above the target again while the stage is still open, and must not repeat the event.
  Data().tiles[0][0]->typeId = 3;
  Data().tiles[0][1]->typeId = 3;
  Tap(0, 0);
  EXPECT_TRUE(All<StageClearEvent>().empty());
}

TEST_F(StageTest, BonusTable) {
  // The values follow 2000 - 20 x n x n for n tiles left: 3 tiles give 2000 - 180 = 1820, and 10
  // give exactly 0.
  const std::pair<int, int> table[] = {{0, 2000}, {1, 1980}, {2, 1920}, {3, 1820}, {4, 1680}, {5, 1500},
                                       {6, 1280}, {7, 1020}, {8, 720},  {9, 380},  {10, 0}};
  for (auto [n, bonus] : table) EXPECT_EQ(CalculateBonusScoreCommandExecutor::Bonus(n), bonus) << n;
  // The function itself does not stop at zero. Keeping a negative bonus out of the score is up to
  // the code that calls it, as the lost-stage test with sixteen tiles shows.
  EXPECT_LT(CalculateBonusScoreCommandExecutor::Bonus(11), 0);
}

TEST_F(StageTest, EmptiedBoardEarnsFullBonusAndAdvances) {
  StartOn({"0 0"});
  // The tap adds 20, so 90 becomes 110 and passes the target of 100. The values given to lastScore
  // and turn differ from what set-up must leave behind, which makes the overwrite visible.
  Data().score = 90;
  Data().lastScore = 10;
  Data().turn = 4;
  EXPECT_TRUE(Tap(0, 0).isValid);
  const Strings names = EventNames();
  // The first StageClearEvent comes from the tap reaching the target, the second from setting up
  // the next stage. Stage 1 then unlocks change colour, which adds the last two events.
  EXPECT_EQ(After(names, "UpdateScoreEvent"),
            (Strings{"UpdateScoreEvent", "StageClearEvent", "CalculateBonusScoreEvent", "StageClearEvent",
                     "NewGameEvent", "NewStateEvent", "UpdateStageEvent", "UpdateMatchRecordEvent",
                     "UnlockItemEvent", "UpdatePowerupStateEvent"}));
  const auto& bonus = One<CalculateBonusScoreEvent>();
  EXPECT_TRUE(bonus.remainTiles.empty());
  EXPECT_EQ(bonus.oldScore, 110);
  EXPECT_EQ(Data().score, 2110);
  EXPECT_EQ(Data().lastScore, 2110) << "includes the bonus";
  EXPECT_EQ(Data().stage, 1);
  EXPECT_EQ(Data().turn, 0);
  EXPECT_FALSE(Data().isStageClear);
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Playing);
  EXPECT_TRUE(GameCore::SignalHub::HasSignalInQueue<NewStageSignal>());
  EXPECT_EQ(User().maxStage, 1);
  EXPECT_EQ(User().totalPlayedStage, 1);
}

TEST_F(StageTest, BonusCanLiftTheScoreToTheTarget) {
  // Two tiles left after the tap: 1920 bonus against a target of 100.
  StartOn({"0 0 1 2"});
  Tap(0, 0);
  // The tap alone gives 20, short of 100. The stage is won because the score is compared with the
  // target after the bonus is added.
  EXPECT_EQ(Data().stage, 1);
  EXPECT_EQ(One<CalculateBonusScoreEvent>().remainTiles.size(), 2u);
  EXPECT_EQ(Data().score, 20 + 1920);
}

TEST_F(StageTest, LostStageEndsTheMatchAndRecordsTheHighScore) {
  hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  // Sixteen tiles without a pair stay: no bonus, 20 points against 100.
  StartOn({". . 2 1 2 1 2 1 2 1", "0 0 1 2 1 2 1 2 1 2"});
  const int savesBefore = User().Version;
  Tap(0, 0);
  const auto& bonus = One<CalculateBonusScoreEvent>();
  EXPECT_EQ(bonus.remainTiles.size(), 16u);
  EXPECT_EQ(bonus.oldScore, Data().score) << "nothing added";
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Ended);
  const auto& end = One<EndGameEvent>();
  EXPECT_EQ(end.score, 20);
  EXPECT_EQ(end.target, 100);
  EXPECT_EQ(User().highscore, 20);
  EXPECT_GT(User().Version, savesBefore);
  EXPECT_TRUE(GameCore::SignalHub::HasSignalInQueue<HighScoreUpdatedSignal>());
  EXPECT_EQ(Data().stage, 0);
}

TEST_F(StageTest, LostStageBelowTheHighScoreLeavesTheRecordAlone) {
  hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  User().highscore = 500;
  StartOn({". . 2 1 2 1 2 1 2 1", "0 0 1 2 1 2 1 2 1 2"});
  const int savesBefore = User().Version;
  Tap(0, 0);
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Ended);
  EXPECT_EQ(User().highscore, 500);
  EXPECT_EQ(User().Version, savesBefore);
  EXPECT_FALSE(GameCore::SignalHub::HasSignalInQueue<HighScoreUpdatedSignal>());
}

// The best is stored by the turn that passes it, in play as well as at the end, and only then.
TEST_F(StageTest, TheTurnThatPassesTheBestStoresIt) {
  hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  User().highscore = 30;
  User().Save(true);
  StartOn({"4 4 . . . . . . . .", "0 1 2 2 2 3 0 1 3 3"});
  const int saves = User().Version;
  Tap(2, 0);  // three: 45 points, past 30
  ASSERT_EQ(Data().GameState(), GameCore::GameState::Playing);
  EXPECT_EQ(User().highscore, 45);
  EXPECT_EQ(User().Version, saves + 1);
  EXPECT_TRUE(GameCore::SignalHub::HasSignalInQueue<HighScoreUpdatedSignal>());
  GameCore::SignalHub::ClearAll();
  Tap(0, 1);  // a pair: 65, past its own best
  EXPECT_EQ(User().highscore, 65);
  EXPECT_EQ(User().Version, saves + 2);
  GameCore::SignalHub::ClearAll();
  // A turn that changes nothing stores nothing.
  Tap(9, 9);
  EXPECT_EQ(User().Version, saves + 2);
  EXPECT_FALSE(GameCore::SignalHub::HasSignalInQueue<HighScoreUpdatedSignal>());
}

TEST_F(StageTest, ContinueReplaysTheStageFromItsStartingScore) {
  StartOn({". . 2 1 2 1 2 1 2 1", "0 0 1 2 1 2 1 2 1 2"});
  Data().stage = 2;
  Data().lastScore = 15;
  Data().turn = 6;
  // Stage 2 would unlock these two. Marking them as unlocked keeps unlock events out of the
  // replay's event list.
  User().powerupUnlocked[PowerupType::Shuffle] = true;
  User().powerupUnlocked[PowerupType::Rocket] = true;
  // The tap brings the score to 520, still short of 600, and the sixteen tiles left earn nothing,
  // so the match ends.
  Data().score = 500;  // target of stage 2 is 600
  Tap(0, 0);
  ASSERT_EQ(Data().GameState(), GameCore::GameState::Ended);

  events.clear();
  // The starting score is put back here, before the command; the replay then keeps score, stage
  // and turn as it finds them.
  Data().score = Data().lastScore;
  EXPECT_TRUE(hub.Process(std::make_shared<NewStateCommand>(false)).isValid);
  // The chest of stage 2 has not been received yet, so the replay offers it.
  EXPECT_EQ(EventNames(), (Strings{"StageClearEvent", "NewGameEvent", "NewStateEvent", "UpdateStageEvent",
                                   "UpdateMatchRecordEvent", "ShowChestEvent"}));
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Playing);
  EXPECT_EQ(Data().stage, 2);
  EXPECT_EQ(Data().score, 15);
  EXPECT_EQ(Data().lastScore, 15);
  EXPECT_EQ(Data().turn, 6);
  EXPECT_FALSE(GameCore::SignalHub::HasSignalInQueue<NewStageSignal>());
  int tiles = 0;
  for (auto& column : Data().tiles)
    for (auto& t : column) tiles += t ? 1 : 0;
  EXPECT_EQ(tiles, 100);
  ExpectPositionsConsistent();
}

TEST_F(StageTest, UnlockOrderAndTheTutorialBoard) {
  struct Case {
    int fromStage;
    std::vector<PowerupType> alreadyUnlocked;
    PowerupType expected;
  };
  // Stage 1 unlocks change colour; stage 2 both shuffle and rocket; stage 3 bomb.
  const Case cases[] = {
      {0, {}, PowerupType::ChangeColor}, {0, {PowerupType::ChangeColor}, PowerupType::None},
      {1, {}, PowerupType::Shuffle},     {1, {PowerupType::Shuffle}, PowerupType::Rocket},
      {2, {}, PowerupType::Bomb},        {3, {}, PowerupType::None},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fromStage);
    events.clear();
    // All cases share one player record, so the unlocks of the previous case have to be taken back
    // first.
    for (auto& [type, unlocked] : User().powerupUnlocked) unlocked = false;
    for (PowerupType t : k.alreadyUnlocked) User().powerupUnlocked[t] = true;
    Data().stage = k.fromStage;
    hub.Process(std::make_shared<NewStateCommand>());
    EXPECT_EQ(Data().stage, k.fromStage + 1);
    const auto unlocks = All<UnlockItemEvent>();
    if (k.expected == PowerupType::None) {
      EXPECT_TRUE(unlocks.empty());
      continue;
    }
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0]->type, k.expected);
    // Recorded with the stage, before any popup: closing the game now cannot lose it.
    EXPECT_TRUE(User().powerupUnlocked[k.expected]);
    EXPECT_EQ(User().unlockPopupOwed, k.expected);
    Strings names = EventNames();
    // From stage 2 on a chest is offered as well. It has its own test, so it is taken out before
    // the order is compared.
    names.erase(std::remove(names.begin(), names.end(), "ShowChestEvent"), names.end());
    Strings expected = kNewStage;
    expected.push_back("UnlockItemEvent");
    expected.push_back("UpdatePowerupStateEvent");
    EXPECT_EQ(names, expected);
  }
}

TEST_F(StageTest, ChangeColorTutorialBoardJoinsTwoBlocksThroughOneTile) {
  NewStateCommandExecutor::GenerateChangeColorTutorialBoard(Data(), random);
  const std::pair<TilePos, int> fixed[] = {
      {{2, 2}, 0}, {{3, 2}, 1}, {{4, 2}, 2}, {{2, 3}, 3}, {{3, 3}, 4},  {{4, 3}, 5},  {{5, 3}, 99},
      {{6, 3}, 6}, {{7, 3}, 7}, {{8, 3}, 8}, {{6, 4}, 9}, {{7, 4}, 10}, {{8, 4}, 11},
  };
  for (auto [pos, id] : fixed) {
    const TileRef& t = Data().tiles[pos.col][pos.row];
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, id);
  }
  std::set<int> ids;
  int perColour[5] = {};
  for (auto& column : Data().tiles)
    for (auto& t : column) {
      ASSERT_TRUE(t);
      ids.insert(t->id);
      ++perColour[t->typeId];
    }
  EXPECT_EQ(ids.size(), 100u);
  for (int n : perColour) EXPECT_EQ(n, 20);
  ExpectPositionsConsistent();
  Data().tiles[5][3]->typeId = 0;
  EXPECT_GE(TapOnTileActionExecutor::GetSelectingTiles(Data(), 5, 3).size(), 13u);
}

TEST_F(StageTest, ChestIsOfferedOnceItsStageIsReached) {
  // Chests at stages 2 and 5.
  struct Case {
    int lastReceived, stageAfter;
    bool offered;
  };
  // A chest passed by without being received is still offered later, as with stage 3 after none.
  // Once the chest of stage 2 is received, stage 4 offers nothing and stage 5 brings the next one.
  for (const Case& k :
       {Case{0, 1, false}, Case{0, 2, true}, Case{0, 3, true}, Case{2, 4, false}, Case{2, 5, true}}) {
    events.clear();
    User().lastReceivedRewardStage = k.lastReceived;
    // One less than the wanted stage, because the command advances before it looks for a chest.
    Data().stage = k.stageAfter - 1;
    hub.Process(std::make_shared<NewStateCommand>());
    EXPECT_EQ(All<ShowChestEvent>().size(), k.offered ? 1u : 0u) << k.lastReceived << " " << k.stageAfter;
  }
}

class RandomGiftTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Runs at the end of each turn, where it counts the turn and decides about the gift. It is
    // queued here because the plain fixture does not do so.
    hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  }
  // A data-changing turn that leaves the board alone.
  void ChangingTurn() { hub.Process(std::make_shared<UpdateScoreCommand>(0)); }
  void QuietTurn() { hub.Process(std::make_shared<CheckShowChestAction>()); }
};

TEST_F(RandomGiftTest, DrawnOnceAtTheRequiredTurnAfterTheUnlock) {
  // Unlock at stage 1, draw at turn 2, always shown.
  StartOn({"0 1"});
  // Two turns at stage 0 reach the required turn 2, but the gift unlocks at stage 1, so nothing is
  // drawn.
  ChangingTurn();
  ChangingTurn();
  EXPECT_EQ(Data().turn, 2);
  EXPECT_FALSE(User().unlockedRandomGift) << "never before the unlock stage";
  EXPECT_TRUE(All<ShowRandomGiftEvent>().empty());
  EXPECT_FALSE(Data().isShowRandomGift);

  Data().stage = 1;
  // The count already stands at 2, so it is set back for turn 2 to be reached again at the
  // unlocked stage.
  Data().turn = 0;
  ChangingTurn();
  EXPECT_TRUE(User().unlockedRandomGift);
  QuietTurn();
  EXPECT_EQ(Data().turn, 1) << "a turn that changed nothing does not count";
  ChangingTurn();
  EXPECT_EQ(All<ShowRandomGiftEvent>().size(), 1u);
  EXPECT_TRUE(Data().isShowRandomGift);

  // Brings turn 2 round a second time. The flag set by the first draw now blocks another.
  Data().turn = 1;
  ChangingTurn();
  EXPECT_EQ(All<ShowRandomGiftEvent>().size(), 1u) << "once per match";
}

TEST_F(RandomGiftTest, MissedDrawStillUsesTheMatchsChance) {
  levels->randomRewardConfig.ratePerStage = 0.5f;
  random.Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{}, std::vector<float>{0.75f}));
  StartOn({"0 1"});
  Data().stage = 1;
  ChangingTurn();
  ChangingTurn();
  EXPECT_TRUE(All<ShowRandomGiftEvent>().empty());
  EXPECT_TRUE(Data().isShowRandomGift);
}

}  // namespace
}  // namespace RulesTest
