#pragma once

#include <optional>
#include <string>

#include "hub/RequestHandler.h"
#include "hub/Requests.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"
#include "rules/RuleContext.h"

namespace Tessel {

// Ends the stage being played now, as a clear (the score is raised to the target first) or as a
// loss, through the same end-of-stage bonus a cleared board gets. Developer tools use it.
class EndStageCommand final : public GameCore::Requests::Command {
 public:
  EndStageCommand() = default;
  explicit EndStageCommand(bool clear) : clear(clear) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  bool clear = true;
};

class EndStageCommandExecutor final : public RuleExecutor<GameCore::CommandExecutor<EndStageCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 public:
  // Why the stage can not end that way now, or nullopt when it can.
  static std::optional<std::string> Refusal(const MainGameData& data, const LevelConfig& levels, bool clear);

 protected:
  bool Execute(const EndStageCommand& request) override;
};

}  // namespace Tessel
