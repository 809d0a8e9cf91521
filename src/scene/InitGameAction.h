#pragma once

#include <memory>

#include "hub/RequestHandler.h"
#include "hub/Requests.h"

namespace Tessel {

class MainGameSharedData;

// Sets up the game scene's board views; runs once, before any match exists.
class InitGameAction final : public GameCore::Requests::Action {
 public:
  explicit InitGameAction(std::shared_ptr<MainGameSharedData> sharedData)
      : sharedData(std::move(sharedData)) {}
  std::shared_ptr<MainGameSharedData> sharedData;
};

// Computes the board layout and makes the 100 hidden tile views under "PlayingTiles".
class InitGameActionExecutor final : public GameCore::ActionExecutor<InitGameAction> {
 public:
  static constexpr int kTileViews = 100;

 protected:
  bool Execute(const InitGameAction& request) override;
};

}  // namespace Tessel
