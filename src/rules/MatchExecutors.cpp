#include <algorithm>

#include "platform/log/Log.h"
#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/GameUtils.h"

namespace Tessel {
namespace {

void SortRecords(UserData& user) {
  std::stable_sort(user.matchRecords.begin(), user.matchRecords.end(),
                   [](const MatchRecord& a, const MatchRecord& b) { return a.score > b.score; });
}

void StopPlaying(UserData& user) {
  if (MatchRecord* playing = user.PlayingMatchRecord()) playing->isPlaying = false;
}

// An unlock whose popup the player never closed (the game was closed first) is shown now.
void RaiseOwedUnlock(GameCore::IDataSource& source, const UserData& user) {
  const PowerupType owed = user.unlockPopupOwed;
  if (owed != PowerupType::None) source.AddEvent(UnlockItemEvent(owed));
}

void RaiseStartEvents(GameCore::IDataSource& source, const UserData& user, int score) {
  source.AddEvent(UpdateScoreEvent(0, score, true));
  source.AddEvent(UpdatePowerupStateEvent(false));
  source.AddEvent(UpdateStageEvent{});
  source.AddEvent(UpdateCoinEvent{});
  source.AddEvent(UpdateScoreDescriptionEvent(0));
  source.AddEvent(NewGameEvent{});
  RaiseOwedUnlock(source, user);
}

}  // namespace

std::shared_ptr<MainGameData> NewGameActionExecutor::NewMatchData(Platform::IRandom& random) {
  auto data = std::make_shared<MainGameData>();
  GameUtils::RandomTiles(*data, random);
  for (int colour = 0; colour < kColorCount; ++colour)
    data->sprIndice[colour] = random.Range(0, MainGameData::kSpriteVariantCount);
  data->SetGameState(GameCore::GameState::Playing);
  return data;
}

bool NewGameActionExecutor::Execute(const NewGameAction& /*request*/) {
  UserData& user = Rules().Player();
  DataSource()->ReplaceGameData(NewMatchData(Rules().Random()));
  RaiseStartEvents(*DataSource(), user, 0);
  if (auto* replay = Rules().Replay()) replay->StartAtSave();

  StopPlaying(user);
  while (user.matchRecords.size() >= UserData::kMaxMatchRecords) user.matchRecords.pop_back();
  user.matchRecords.push_back(MatchRecord{0, 0, true});
  SortRecords(user);
  user.Save(true);
  return true;
}

void NewCustomGameActionExecutor::CreateMatchRecord(UserData& user, const MatchRecord& record) {
  auto& records = user.matchRecords;
  // The cache may hand over the list's own entry or a copy of it; a copy names the first entry
  // with its stage and score that is not already the playing one.
  auto it = std::find_if(records.begin(), records.end(), [&](const MatchRecord& r) { return &r == &record; });
  auto same = [&](bool playing) {
    return std::find_if(records.begin(), records.end(), [&](const MatchRecord& r) {
      return r.isPlaying == playing && r.stage == record.stage && r.score == record.score;
    });
  };
  if (it == records.end()) it = same(false);
  if (it == records.end()) it = same(true);
  StopPlaying(user);
  if (it != records.end()) {
    it->isPlaying = true;
  } else {
    // The list changed since the record was chosen: keep the match as a record of its own.
    while (records.size() >= UserData::kMaxMatchRecords) records.pop_back();
    records.push_back(MatchRecord{record.stage, record.score, true});
    SortRecords(user);
  }
  user.Save(true);
}

bool NewCustomGameActionExecutor::Execute(const NewCustomGameAction& request) {
  if (!request.record) return false;
  if (request.price > 0 && !Rules().Wallet().Spend(request.price)) {
    Platform::Log::Warning("The stored match at stage {} was not started: it costs {} coins",
                           request.record->stage + 1, request.price);
    return false;
  }
  const MatchRecord record = *request.record;
  auto data = NewGameActionExecutor::NewMatchData(Rules().Random());
  // The record comes from a file: bounded like a saved match's numbers.
  data->stage = std::clamp(record.stage, 0, SaveGameFormat::kMaxStage);
  data->score = std::clamp(record.score, 0, SaveGameFormat::kMaxCount);
  data->lastScore = data->score;
  const int score = data->score;
  DataSource()->ReplaceGameData(std::move(data));
  RaiseStartEvents(*DataSource(), Rules().Player(), score);
  if (auto* replay = Rules().Replay()) replay->StartAtSave();
  CreateMatchRecord(Rules().Player(), *request.record);
  return true;
}

bool NewDailyGameActionExecutor::IsValid(const NewDailyGameAction& /*request*/) {
  return Rules().DailyDay().has_value();
}

bool NewDailyGameActionExecutor::Execute(const NewDailyGameAction& /*request*/) {
  DataSource()->ReplaceGameData(NewGameActionExecutor::NewMatchData(Rules().Random()));
  auto& source = *DataSource();
  source.AddEvent(UpdateScoreEvent(0, 0, true));
  source.AddEvent(UpdatePowerupStateEvent(false));
  source.AddEvent(UpdateStageEvent{});
  source.AddEvent(UpdateCoinEvent{});
  source.AddEvent(UpdateScoreDescriptionEvent(0));
  source.AddEvent(NewGameEvent{});
  // Which day the daily's saved match belongs to: a board of another day is not resumed.
  DailyRecord& daily = Rules().Daily();
  daily.playingDay = *Rules().DailyDay();
  daily.Save(true);
  return true;
}

bool RemapDataActionExecutor::Execute(const RemapDataAction& /*request*/) {
  const MainGameData& data = Match();
  auto& source = *DataSource();
  source.AddEvent(UpdateScoreEvent(0, data.score, false));
  source.AddEvent(UpdateStageEvent{});
  source.AddEvent(UpdateCoinEvent{});
  source.AddEvent(UpdatePowerupStateEvent(false));
  source.AddEvent(UpdateScoreDescriptionEvent(0));
  source.AddEvent(NewGameEvent{});
  if (data.GameState() == GameCore::GameState::Ended) {
    // A lost match kept for its continue: the offer comes back, and its bonus is not paid twice.
    source.AddEvent(EndGameEvent(data.score, Rules().Levels().GetTargetPoint(data.stage)));
    return true;
  }
  if (data.isStageClear) source.AddEvent(StageClearEvent(true, false));
  // A daily offers no powerups, so no unlock either.
  if (!Rules().DailyDay()) RaiseOwedUnlock(source, Rules().Player());
  // A board brought in from outside may have no group left; its stage ends now rather than never.
  source.Enqueue(std::make_shared<CheckEndStateAction>());
  return true;
}

bool SaveGameActionExecutor::Execute(const SaveGameAction& request) {
  const MainGameData& data = Match();
  ReplayRecorder* replay = Rules().Replay();
  // The disk is the store's: the turn only serializes. A failed write is logged there and
  // leaves the previous file whole. The replay goes with the match in the same turn, so that the
  // owner's turn scope puts both on disk together.
  if (data.GameState() == GameCore::GameState::Ended && request.deleteWhenEnded) {
    Rules().Store().Delete(request.fileName);
    if (replay) {
      Rules().Store().Delete(ReplayFormat::FileBeside(request.fileName));
      replay->Drop();
    }
    return true;
  }
  // A lost match kept for its continue is written like any other.
  if (!DataSource()->DataChanged()) return true;
  std::string text =
      SaveGameFormat::Serialize(data, request.settings ? *request.settings : SerializerSettings{});
  if (replay) {
    // The hub counts this turn once the save is done.
    const auto replayText = replay->Saved(text, data.Version() + 1, Rules().SeededRandom(), Rules().Levels(),
                                          Rules().Player(), Rules().Wallet());
    if (replayText)
      Rules().Store().Write(ReplayFormat::FileBeside(request.fileName), *replayText);
    else
      Rules().Store().Delete(ReplayFormat::FileBeside(request.fileName));
  }
  Rules().Store().Write(request.fileName, std::move(text));
  return true;
}

bool DiscardLostMatchActionExecutor::Execute(const DiscardLostMatchAction& request) {
  if (Match().GameState() != GameCore::GameState::Ended) return false;
  Rules().Store().Delete(request.fileName);
  if (auto* replay = Rules().Replay()) {
    Rules().Store().Delete(ReplayFormat::FileBeside(request.fileName));
    replay->Drop();
  }
  return true;
}

bool LogBoardActionExecutor::Execute(const LogBoardAction& /*request*/) {
  if (!DataSource()->DataChanged()) return true;
  const MainGameData& data = Match();
  Platform::Log::Info("v{} \n{}", data.Version(), SaveGameFormat::BoardText(data));
  return true;
}

}  // namespace Tessel
