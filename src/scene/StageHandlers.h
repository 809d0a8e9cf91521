#pragma once

#include <vector>

#include "hub/EventHandler.h"
#include "platform/tween/Tween.h"
#include "rules/GameEvents.h"
#include "scene/MainGameSharedData.h"

// What the player sees of the score and the stages: the running score, the group description, stage
// and target, the stage-clear badge, the end-of-stage bonus count, the lost stage and the new stage.
namespace Tessel {

template <typename E>
using StageEventHandler = GameCore::EventHandler<E, MainGameSharedData>;

class UpdateScoreEventHandler final : public StageEventHandler<UpdateScoreEvent> {
 public:
  static constexpr float kCountSeconds = 3;
  static constexpr float kCountSteps = 10000;
  // The score shown a fraction t of the way through a count.
  static int CountedScore(int from, int to, float t);
  ~UpdateScoreEventHandler() override;

  // The running score count, or null.
  std::shared_ptr<Platform::Tweening::ValueTween<int>> currentTween;

 protected:
  void Handle(const UpdateScoreEvent& event) override;
};

class UpdateScoreDescriptionEventHandler final : public StageEventHandler<UpdateScoreDescriptionEvent> {
 protected:
  void Handle(const UpdateScoreDescriptionEvent& event) override;
};

class UpdateStageEventHandler final : public StageEventHandler<UpdateStageEvent> {
 protected:
  void Handle(const UpdateStageEvent& event) override;
};

class StageClearEventHandler final : public StageEventHandler<StageClearEvent> {
 public:
  static constexpr float kRestScale = 0.2f;
  // The longest the badge waits for the running score to count up to the target.
  static constexpr float kHurrySeconds = 0.4f;

 protected:
  void Handle(const StageClearEvent& event) override;
};

class CalculateBonusScoreEventHandler final : public StageEventHandler<CalculateBonusScoreEvent> {
 public:
  static constexpr int kBonusStart = 2000;
  struct BonusStep {
    TileRef tile;
    int bonus;  // the running bonus shown when this tile goes
  };
  // Highest row first, equal rows in the event's order; one step per tile until the bonus is used
  // up (the step that uses it up shows 0). Tiles past that are in `rest`.
  static std::vector<BonusStep> Steps(const std::vector<TileRef>& remainTiles, std::vector<TileRef>& rest);

 protected:
  void Handle(const CalculateBonusScoreEvent& event) override;
};

class EndGameEventHandler final : public StageEventHandler<EndGameEvent> {
 public:
  // What the lost-stage popup calls when the player continues: the stage again from its start score.
  void Continue();
  // When the player gives the continue up: the lost match's saved file goes.
  void Decline();

 protected:
  void Handle(const EndGameEvent& event) override;
};

// The daily board is over: after the bonus count, its result.
class DailyEndEventHandler final : public StageEventHandler<DailyEndEvent> {
 protected:
  void Handle(const DailyEndEvent& event) override;
};

class NewStateEventHandler final : public StageEventHandler<NewStateEvent> {
 protected:
  void Handle(const NewStateEvent& event) override;
};

// Puts the eight handlers into their slots of the game scene's handler table.
void RegisterStageHandlers();

}  // namespace Tessel
