#pragma once

#include "hub/RequestHandler.h"
#include "hub/Requests.h"
#include "rules/BoardSetup.h"
#include "rules/RuleContext.h"

namespace Tessel {

// Replaces the board of the stage being played with the given colours, shown as a loaded board is,
// then checks the end of the stage as after any move. Developer tools use it.
class LoadBoardCommand final : public GameCore::Requests::Command {
 public:
  LoadBoardCommand() = default;
  explicit LoadBoardCommand(const BoardSetup::ColourGrid& colours) : colours(colours) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  BoardSetup::ColourGrid colours{};
};

class LoadBoardCommandExecutor final : public RuleExecutor<GameCore::CommandExecutor<LoadBoardCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const LoadBoardCommand& request) override;
};

}  // namespace Tessel
