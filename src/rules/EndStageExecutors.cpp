#include <memory>

#include "rules/EndStageCommand.h"
#include "rules/GameRequests.h"

namespace Tessel {

std::optional<std::string> EndStageCommandExecutor::Refusal(const MainGameData& data,
                                                            const LevelConfig& levels, bool clear) {
  if (data.GameState() != GameCore::GameState::Playing) return "no stage is being played";
  // A score never goes down, so a reached target can only end in a clear.
  if (!clear && data.score >= levels.GetTargetPoint(data.stage))
    return "the target is reached: this stage can only end as a clear";
  return std::nullopt;
}

bool EndStageCommandExecutor::Execute(const EndStageCommand& request) {
  const MainGameData& data = Match();
  const LevelConfig& levels = Rules().Levels();
  if (Refusal(data, levels, request.clear)) return false;
  auto& source = *DataSource();
  // Not a move a player makes: the replay starts again from here.
  if (auto* replay = Rules().Replay()) replay->StartAtSave();
  const int target = levels.GetTargetPoint(data.stage);
  if (request.clear && data.score < target) {
    source.Enqueue(std::make_shared<UpdateScoreCommand>(target - data.score));
    source.Enqueue(std::make_shared<CheckStageClearAction>());
  }
  source.Enqueue(std::make_shared<CalculateBonusScoreCommand>());
  return true;
}

}  // namespace Tessel
