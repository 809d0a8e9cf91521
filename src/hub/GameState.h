#pragma once

namespace GameCore {

// Stored as an int in the saved match.
enum class GameState : int {
  NotInitialized = 0,
  Initialized = 1,
  Playing = 2,
  Ended = 3,
};

enum class GameType : int {
  Random = 0,
  RandomWinnable = 1,
  Custom = 2,
  Tutorial = 3,
};

}  // namespace GameCore
