#include <vector>

#include "core/SignalHub.h"
#include "rules/BoardGroups.h"
#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/GameSignals.h"
#include "rules/GameUtils.h"

namespace Tessel {
namespace {

constexpr int kW = MainGameData::kBoardWidth;
constexpr int kH = MainGameData::kBoardHeight;

}  // namespace

bool CheckStageClearActionExecutor::Execute(const CheckStageClearAction& /*request*/) {
  MainGameData& data = Match();
  if (data.isStageClear) return true;
  if (data.score < Rules().Levels().GetTargetPoint(data.stage)) return true;
  data.isStageClear = true;
  DataSource()->AddEvent(StageClearEvent(true, true));
  return true;
}

bool CheckEndStateActionExecutor::HasMove(const MainGameData& data) { return BoardGroups::AnyGroup(data); }

bool CheckEndStateActionExecutor::Execute(const CheckEndStateAction& /*request*/) {
  if (!HasMove(Match())) DataSource()->Enqueue(std::make_shared<CalculateBonusScoreCommand>());
  return true;
}

// The bonus falls with the square of the tiles left: 0 left give 2000, 5 give 1500, 9 give 380 and
// 10 give 0. From 11 on the result is negative (-420), and Execute then leaves the score as it is.
int CalculateBonusScoreCommandExecutor::Bonus(int remainingTiles) {
  return 2000 - 20 * remainingTiles * remainingTiles;
}

bool CalculateBonusScoreCommandExecutor::Execute(const CalculateBonusScoreCommand& /*request*/) {
  MainGameData& data = Match();
  std::vector<TileRef> remaining;
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r)
      if (data.tiles[c][r]) remaining.push_back(data.tiles[c][r]);

  const int left = static_cast<int>(remaining.size());
  const int bonus = Bonus(left);
  const int old = data.score;
  if (bonus > 0) data.score += bonus;
  DataSource()->AddEvent(CalculateBonusScoreEvent(std::move(remaining), old));

  if (const auto& day = Rules().DailyDay()) {
    // A daily is one stage: it is over whatever the target.
    data.SetGameState(GameCore::GameState::Ended);
    DailyRecord& daily = Rules().Daily();
    daily.RecordResult(*day, data.score);
    daily.playingDay = 0;
    daily.Save(true);
    DataSource()->AddEvent(DailyEndEvent(*day, data.score, left));
    return true;
  }

  const int target = Rules().Levels().GetTargetPoint(data.stage);
  if (data.score >= target) {
    DataSource()->Enqueue(std::make_shared<NewStateCommand>());
    return true;
  }

  data.SetGameState(GameCore::GameState::Ended);
  DataSource()->AddEvent(EndGameEvent(data.score, target));
  return true;
}

// Counts a played stage on each call, whether or not something unlocks, so it must run once per
// new state. A powerup is due on its exact stage while still locked, and the order of the tests
// decides which is returned if two are due.
PowerupType NewStateCommandExecutor::GetUnlockPowerupType(UserData& user, const LevelConfig& config,
                                                          int stage) {
  ++user.totalPlayedStage;
  auto due = [&](PowerupType type, int unlockStage) {
    // A lookup with find keeps the question from adding an entry; a missing entry counts as
    // locked.
    const auto it = user.powerupUnlocked.find(type);
    const bool unlocked = it != user.powerupUnlocked.end() && it->second;
    return !unlocked && stage == unlockStage;
  };
  if (due(PowerupType::ChangeColor, config.stageUnlockChangeColor)) return PowerupType::ChangeColor;
  if (due(PowerupType::Shuffle, config.stageUnlockShuffle)) return PowerupType::Shuffle;
  if (due(PowerupType::Rocket, config.stageUnlockRocket)) return PowerupType::Rocket;
  if (due(PowerupType::Bomb, config.stageUnlockBomb)) return PowerupType::Bomb;
  return PowerupType::None;
}

void NewStateCommandExecutor::GenerateChangeColorTutorialBoard(MainGameData& data,
                                                               Platform::IRandom& random) {
  std::vector<TileRef> pool;
  pool.reserve(kW * kH);
  for (int t = 0; t < kColorCount; ++t)
    for (int i = 0; i < 20; ++i) pool.push_back(std::make_shared<Tile>(t * 20 + i, t));
  for (auto& column : data.tiles) column.fill(nullptr);

  auto place = [&](std::size_t index, int c, int r) {
    TileRef tile = pool[index];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    tile->pos = TilePos(c, r);
    data.tiles[c][r] = std::move(tile);
  };
  for (TilePos p : {TilePos(2, 2), TilePos(3, 2), TilePos(4, 2), TilePos(2, 3), TilePos(3, 3), TilePos(4, 3)})
    place(0, p.col, p.row);
  place(pool.size() - 1, 5, 3);
  for (TilePos p : {TilePos(6, 3), TilePos(7, 3), TilePos(8, 3), TilePos(6, 4), TilePos(7, 4), TilePos(8, 4)})
    place(0, p.col, p.row);

  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r)
      if (!data.tiles[c][r])
        place(static_cast<std::size_t>(random.Range(0, static_cast<int>(pool.size()))), c, r);
}

bool NewStateCommandExecutor::Execute(const NewStateCommand& request) {
  MainGameData& data = Match();
  UserData& user = Rules().Player();
  // Dealing the stage again is the player's continue; advancing follows from the rules.
  if (!request.advanceStage) {
    ReplayInput continued;
    continued.kind = ReplayInput::Kind::Continue;
    Rules().Record(continued);
  }
  if (request.advanceStage) {
    data.turn = 0;
    data.lastScore = data.score;
    ++data.stage;
    GameCore::SignalHub::Fire(NewStageSignal(data.stage));
  }
  data.SetGameState(GameCore::GameState::Playing);
  data.isStageClear = false;
  if (user.maxStage < data.stage) user.maxStage = data.stage;

  const PowerupType unlock = GetUnlockPowerupType(user, Rules().Levels(), data.stage);
  // Recorded (and saved below) as the stage is reached: closing the game before the popup's
  // "Got it!" must not lose it. The popup is owed until then.
  if (unlock != PowerupType::None) {
    user.powerupUnlocked[unlock] = true;
    user.unlockPopupOwed = unlock;
  }
  if (unlock == PowerupType::ChangeColor)
    GenerateChangeColorTutorialBoard(data, Rules().Random());
  else
    GameUtils::RandomTiles(data, Rules().Random());

  auto& source = *DataSource();
  source.AddEvent(StageClearEvent(false, true));
  source.AddEvent(NewGameEvent{});
  source.AddEvent(NewStateEvent{});
  source.AddEvent(UpdateStageEvent{});
  source.AddEvent(UpdateMatchRecordEvent{});
  source.Enqueue(std::make_shared<CheckShowChestAction>());
  if (unlock != PowerupType::None) {
    source.AddEvent(UnlockItemEvent(unlock));
    source.AddEvent(UpdatePowerupStateEvent(false));
  }
  user.Save(true);
  return true;
}

bool CheckShowChestActionExecutor::Execute(const CheckShowChestAction& /*request*/) {
  const MainGameData& data = Match();
  const LevelRewardConfig next = Rules().Levels().GetNextReward(Rules().Player().lastReceivedRewardStage);
  if (next.stage <= data.stage) DataSource()->AddEvent(ShowChestEvent{});
  return true;
}

bool CheckHighScoreActionExecutor::Execute(const CheckHighScoreAction& /*request*/) {
  const MainGameData& data = Match();
  UserData& user = Rules().Player();
  if (data.score <= user.highscore) return true;
  user.highscore = data.score;
  user.Save(true);
  GameCore::SignalHub::Fire(HighScoreUpdatedSignal{});
  return true;
}

bool CheckShowRandomGiftActionExecutor::Execute(const CheckShowRandomGiftAction& /*request*/) {
  MainGameData& data = Match();
  if (DataSource()->DataChanged()) ++data.turn;

  UserData& user = Rules().Player();
  const RandomRewardConfig& gift = Rules().Levels().randomRewardConfig;
  if (!user.unlockedRandomGift) {
    if (data.stage >= gift.stageUnlock) {
      user.unlockedRandomGift = true;
      user.Save(true);
    }
    if (!user.unlockedRandomGift) return true;
  }
  if (data.turn != gift.requireEndTurn || data.isShowRandomGift) return true;
  if (Rules().Random().Value() <= gift.ratePerStage) DataSource()->AddEvent(ShowRandomGiftEvent{});
  data.isShowRandomGift = true;
  return true;
}

}  // namespace Tessel
