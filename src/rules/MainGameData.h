#pragma once

#include <array>
#include <map>
#include <vector>

#include "hub/GameState.h"
#include "hub/IGameData.h"
#include "rules/Tile.h"

namespace Tessel {

// The state of one match; the game data the hub holds. The public fields are declared in the order
// the saved match writes them.
class MainGameData : public GameCore::IGameData {
 public:
  static constexpr int kBoardWidth = 10;
  static constexpr int kBoardHeight = 10;
  // Each colour has this many images to choose from (sprIndice).
  static constexpr int kSpriteVariantCount = 5;

  // Indexed [column][row]; an empty cell holds nullptr.
  using Board = std::array<std::array<TileRef, kBoardHeight>, kBoardWidth>;

  // 0-based; the interface shows stage + 1.
  int stage = 0;
  int score = 0;
  // The score at the start of the current stage, restored by a continue.
  int lastScore = 0;
  bool isStageClear = false;
  // Once true it stays true for the rest of the match.
  bool isShowRandomGift = false;
  // Data-changing turns played in the current stage.
  int turn = 0;
  Board tiles{};
  // Colour -> sprite variant shown for it during this match.
  std::map<int, int> sprIndice;
  // The group highlighted in two-tap mode; transient, never saved.
  std::vector<TileRef> selectingTiles;

  int Version() const override { return _version; }
  void SetVersion(int version) override { _version = version; }

  GameCore::GameState GameState() const override { return _gameState; }
  void SetGameState(GameCore::GameState state) override { _gameState = state; }

  // Nothing in this game fills it, and it is not saved.
  GameCore::EventHistoryList& EventHistories() override { return _eventHistories; }

 private:
  int _version = 0;
  GameCore::GameState _gameState = GameCore::GameState::NotInitialized;
  GameCore::EventHistoryList _eventHistories;
};

}  // namespace Tessel
