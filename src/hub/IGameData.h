#pragma once

#include <vector>

#include "hub/GameState.h"
#include "hub/IRequest.h"

namespace GameCore {

using EventHistoryList = std::vector<std::vector<RequestPtr>>;

// The game data a hub holds. Implementations spell the state type GameCore::GameState inside the
// class, because the member GameState() hides the enumeration's name there.
class IGameData {
 public:
  virtual ~IGameData() = default;

  // Bumped by the hub after every turn that changed data; starts at 0.
  virtual int Version() const = 0;
  virtual void SetVersion(int version) = 0;

  virtual GameCore::GameState GameState() const = 0;
  virtual void SetGameState(GameCore::GameState state) = 0;

  // Per-turn history of recorded requests; may stay empty.
  virtual EventHistoryList& EventHistories() = 0;
};

}  // namespace GameCore
