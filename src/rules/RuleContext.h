#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "hub/GameHub.h"
#include "persistence/DailyRecord.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/random/Random.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"
#include "rules/MatchReplay.h"
#include "rules/Wallet.h"

namespace Tessel {

// What the board rules use besides the match: handed over by the hub's owner, which keeps the
// random stream alive as long as the hub.
struct RuleContext {
  std::shared_ptr<const LevelConfig> levels;
  // The player record lives there.
  std::shared_ptr<IDataSystem> records;
  // The only writer of the record's coins and powerup stock.
  std::shared_ptr<Tessel::Wallet> wallet;
  // The rules' own stream: nothing else draws from it, so a seed deals the same game.
  Platform::IRandom* random = nullptr;
  // Where the saved match is kept.
  std::shared_ptr<IFileStore> store;
  // The day (since 1970-01-01 UTC) whose daily board this hub plays; none for the normal match.
  // A daily is one stage without powerups, and its result goes to the daily record.
  std::optional<std::int64_t> dailyDay;
  // The match's replay, saved beside it; none: no replay is kept.
  std::shared_ptr<ReplayRecorder> replay;
};

// An executor's view of its hub: the context and the hub's match. Throws std::logic_error when a
// part is missing, since the rules cannot run without it.
class RuleAccess {
 public:
  RuleAccess(RuleContext context, GameCore::GameHub<MainGameData>& hub);

  MainGameData& Match() const { return *_hub.GameData(); }
  const LevelConfig& Levels() const { return *_context.levels; }
  UserData& Player() const;
  DailyRecord& Daily() const;
  Tessel::Wallet& Wallet() const { return *_context.wallet; }
  Platform::IRandom& Random() const { return *_context.random; }
  IFileStore& Store() const { return *_context.store; }
  const std::optional<std::int64_t>& DailyDay() const { return _context.dailyDay; }
  ReplayRecorder* Replay() const { return _context.replay.get(); }
  // The rules' stream when it can say where it stands (a replay needs that); else null.
  const Platform::SeededRandom* SeededRandom() const;

  // An input the rules accepted, for the replay, at the match's current turn.
  void Record(ReplayInput input) const;
  // One of the powerup's stock for this input; false, recording nothing, when there is none or in a
  // daily.
  bool UseStock(PowerupType type, ReplayInput input) const;

 private:
  RuleContext _context;
  GameCore::GameHub<MainGameData>& _hub;
};

// An executor of the board rules: a hub handler (ActionExecutor or CommandExecutor) with the rules'
// context.
template <typename Handler>
class RuleExecutor : public Handler {
 public:
  explicit RuleExecutor(std::shared_ptr<const RuleAccess> rules) : _rules(std::move(rules)) {
    if (!_rules) throw std::logic_error("Rules can not be null");
  }

 protected:
  const RuleAccess& Rules() const { return *_rules; }
  MainGameData& Match() const { return _rules->Match(); }

 private:
  std::shared_ptr<const RuleAccess> _rules;
};

}  // namespace Tessel
