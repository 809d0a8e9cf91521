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

bool RuleAccess::TakePowerup(PowerupType type) const {
  return !_context.dailyDay && _context.wallet->TakeStock(type);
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

}  // namespace Tessel
