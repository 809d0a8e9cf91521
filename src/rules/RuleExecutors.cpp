/*
 * Connects the game rules to a hub by handing it one executor object for each kind of request the
 * rules answer.
 */
#include <memory>

#include "rules/EndStageCommand.h"
#include "rules/GameExecutors.h"
#include "rules/LoadBoardCommand.h"

namespace Tessel {

// The list must also cover requests that executors queue themselves, not just those sent by the
// player: a rocket, for instance, relies on the score, shift, stage-clear and end-state executors
// registered here. Loading is instantiated for MainGameData, the same type that
// RuleServices::GameData expects to find in the hub.
void RegisterRuleExecutors(GameCore::IGameHub& hub) {
  hub.Register(std::make_shared<NewGameActionExecutor>());
  hub.Register(std::make_shared<NewCustomGameActionExecutor>());
  hub.Register(std::make_shared<NewStateCommandExecutor>());
  hub.Register(std::make_shared<SaveGameActionExecutor>());
  hub.Register(std::make_shared<LoadGameActionExecutor<MainGameData>>());
  hub.Register(std::make_shared<RemapDataActionExecutor>());
  hub.Register(std::make_shared<CheckEndStateActionExecutor>());
  hub.Register(std::make_shared<CheckStageClearActionExecutor>());
  hub.Register(std::make_shared<CheckShowRandomGiftActionExecutor>());
  hub.Register(std::make_shared<CheckShowChestActionExecutor>());
  hub.Register(std::make_shared<TapOnTileActionExecutor>());
  hub.Register(std::make_shared<LogBoardActionExecutor>());
  hub.Register(std::make_shared<DestroyTilesCommandExecutor>());
  hub.Register(std::make_shared<CheckShiftTilesCommandExecutor>());
  hub.Register(std::make_shared<UpdateScoreCommandExecutor>());
  hub.Register(std::make_shared<ChangeColorPowerupCommandExecutor>());
  hub.Register(std::make_shared<ShuffleBoardPowerupCommandExecutor>());
  hub.Register(std::make_shared<RocketPowerupCommandExecutor>());
  hub.Register(std::make_shared<BombPowerupCommandExecutor>());
  hub.Register(std::make_shared<CalculateBonusScoreCommandExecutor>());
  hub.Register(std::make_shared<EndStageCommandExecutor>());
  hub.Register(std::make_shared<LoadBoardCommandExecutor>());
}

}  // namespace Tessel
