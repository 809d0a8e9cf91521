#include "rules/RuleContext.h"

namespace Tessel {

RuleAccess::RuleAccess(RuleContext context, GameCore::GameHub<MainGameData>& hub)
    : _context(std::move(context)), _hub(hub) {
  if (!_context.levels) throw std::logic_error("LevelConfig is not registered!");
  if (!_context.records) throw std::logic_error("IDataSystem is not registered!");
  if (!_context.wallet) throw std::logic_error("The rules have no wallet!");
  if (!_context.random) throw std::logic_error("The rules have no random stream!");
  if (!_context.store) throw std::logic_error("The rules have no file store!");
}

UserData& RuleAccess::Player() const {
  UserData* user = _context.records->Get<UserData>();
  if (!user) throw std::logic_error("The data system has no player record!");
  return *user;
}

DailyRecord& RuleAccess::Daily() const {
  DailyRecord* daily = _context.records->Get<DailyRecord>();
  if (!daily) throw std::logic_error("The data system has no daily record!");
  return *daily;
}

const Platform::SeededRandom* RuleAccess::SeededRandom() const {
  return dynamic_cast<const Platform::SeededRandom*>(_context.random);
}

void RuleAccess::Record(ReplayInput input) const {
  if (!_context.replay) return;
  input.turn = Match().Version();
  _context.replay->Add(input, *_context.wallet);
}

bool RuleAccess::UseStock(PowerupType type, ReplayInput input) const {
  // A daily is played without powerups.
  if (_context.dailyDay || _context.wallet->Stock(type) <= 0) return false;
  // Before the stock changes, so that the replay sees the stock the input was played from.
  Record(input);
  return _context.wallet->TakeStock(type);
}

}  // namespace Tessel
