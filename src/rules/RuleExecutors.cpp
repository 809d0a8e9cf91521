#include <memory>

#include "rules/EndStageCommand.h"
#include "rules/GameExecutors.h"
#include "rules/LoadBoardCommand.h"

namespace Tessel {

void RegisterRuleExecutors(GameCore::GameHub<MainGameData>& hub, RuleContext context) {
  const auto rules = std::make_shared<const RuleAccess>(std::move(context), hub);
  hub.Register(std::make_shared<NewGameActionExecutor>(rules));
  hub.Register(std::make_shared<NewCustomGameActionExecutor>(rules));
  hub.Register(std::make_shared<NewDailyGameActionExecutor>(rules));
  hub.Register(std::make_shared<NewStateCommandExecutor>(rules));
  hub.Register(std::make_shared<SaveGameActionExecutor>(rules));
  hub.Register(std::make_shared<LoadGameActionExecutor<MainGameData>>(rules));
  hub.Register(std::make_shared<RemapDataActionExecutor>(rules));
  hub.Register(std::make_shared<CheckEndStateActionExecutor>(rules));
  hub.Register(std::make_shared<CheckStageClearActionExecutor>(rules));
  hub.Register(std::make_shared<CheckShowRandomGiftActionExecutor>(rules));
  hub.Register(std::make_shared<CheckShowChestActionExecutor>(rules));
  hub.Register(std::make_shared<CheckHighScoreActionExecutor>(rules));
  hub.Register(std::make_shared<TapOnTileActionExecutor>(rules));
  hub.Register(std::make_shared<LogBoardActionExecutor>(rules));
  hub.Register(std::make_shared<DestroyTilesCommandExecutor>(rules));
  hub.Register(std::make_shared<CheckShiftTilesCommandExecutor>(rules));
  hub.Register(std::make_shared<UpdateScoreCommandExecutor>(rules));
  hub.Register(std::make_shared<ChangeColorPowerupCommandExecutor>(rules));
  hub.Register(std::make_shared<ShuffleBoardPowerupCommandExecutor>(rules));
  hub.Register(std::make_shared<RocketPowerupCommandExecutor>(rules));
  hub.Register(std::make_shared<BombPowerupCommandExecutor>(rules));
  hub.Register(std::make_shared<CalculateBonusScoreCommandExecutor>(rules));
  hub.Register(std::make_shared<EndStageCommandExecutor>(rules));
  hub.Register(std::make_shared<LoadBoardCommandExecutor>(rules));
  hub.Register(std::make_shared<DiscardLostMatchActionExecutor>(rules));
}

}  // namespace Tessel
