#include <memory>

#include "rules/GameRequests.h"
#include "rules/LoadBoardCommand.h"

namespace Tessel {

bool LoadBoardCommandExecutor::Execute(const LoadBoardCommand& request) {
  MainGameData& data = Match();
  if (data.GameState() != GameCore::GameState::Playing) return false;
  BoardSetup::Fill(data, request.colours);
  // Not a move a player makes: the replay starts again from here.
  if (auto* replay = Rules().Replay()) replay->StartAtSave();
  // A highlighted group belongs to the board that is gone.
  data.selectingTiles.clear();
  DataSource()->Enqueue(std::make_shared<RemapDataAction>());
  return true;
}

}  // namespace Tessel
