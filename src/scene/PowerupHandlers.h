#pragma once

#include <vector>

#include "core/Routine.h"
#include "hub/EventHandler.h"
#include "platform/art/UiArt.h"
#include "rules/GameEvents.h"
#include "scene/MainGameSharedData.h"
#include "scene/SceneEvents.h"

// What the player sees of the four powerups: arming, the button refresh, the effects, and the
// tutorial that runs once when a powerup is unlocked.
namespace Tessel {

template <typename E>
using PowerupEventHandler = GameCore::EventHandler<E, MainGameSharedData>;

class SelectPowerupEventHandler final : public PowerupEventHandler<SelectPowerupEvent> {
 public:
  static constexpr float kFade = 0.25f;

 protected:
  void Handle(const SelectPowerupEvent& event) override;
};

class UpdatePowerupStateEventHandler final : public PowerupEventHandler<UpdatePowerupStateEvent> {
 public:
  // The four buttons from the player record.
  static void Refresh(MainGameSharedData& data);

 protected:
  void Handle(const UpdatePowerupStateEvent& event) override;
};

class ChangeColorPowerupEventHandler final : public PowerupEventHandler<ChangeColorPowerupEvent> {
 protected:
  void Handle(const ChangeColorPowerupEvent& event) override;
};

class ShuffleBoardPowerupEventHandler final : public PowerupEventHandler<ShuffleBoardPowerupEvent> {
 protected:
  void Handle(const ShuffleBoardPowerupEvent& event) override;
};

class RocketPowerupEventHandler final : public PowerupEventHandler<RocketPowerupEvent> {
 public:
  static constexpr float kFlightSeconds = 2.0f;
  // Stops the bursting routines still running: they refer to the scene's views.
  ~RocketPowerupEventHandler() override;

  // Bursts the tiles one by one as the rocket passes their centres, then shows the score over the
  // last one; bursts the rest at once if the rocket is gone first.
  static GameCore::Routine OnRocketFlying(MainGameSharedData* data,
                                          std::weak_ptr<Platform::Engine::Node> rocket,
                                          std::vector<TileRef> tiles, int score);

 protected:
  void Handle(const RocketPowerupEvent& event) override;

 private:
  std::vector<GameCore::RoutineHandle> _routines;
};

class BombPowerupEventHandler final : public PowerupEventHandler<BombPowerupEvent> {
 public:
  static constexpr float kFuseSeconds = 2.5f;
  static constexpr float kLifeSeconds = 5.0f;

 protected:
  void Handle(const BombPowerupEvent& event) override;
};

class UnlockItemEventHandler final : public PowerupEventHandler<UnlockItemEvent> {
 protected:
  void Handle(const UnlockItemEvent& event) override;
};

class ChangeColorTutorialEventHandler final : public PowerupEventHandler<ChangeColorTutorialEvent> {
 public:
  // The tutorial board's odd tile, and the only colour the chooser offers for it.
  static constexpr int kCol = 5, kRow = 3, kAllowedType = 0;

 protected:
  void Handle(const ChangeColorTutorialEvent& event) override;
};

class GenericTutorialEventHandler final : public PowerupEventHandler<GenericTutorialEvent> {
 public:
  // The cell the hand points at.
  static constexpr int kCol = 4, kRow = 4;

 protected:
  void Handle(const GenericTutorialEvent& event) override;
};

namespace PowerupPresentation {

// The hand's bounce: down 0.5 and up again, 0.5 each, for ever.
void BounceHand(Platform::Engine::Node* hand);
// Kills the hand's animations where they are and hides it.
void StopHand(MainGameSharedData& data);
// Ends a running tutorial when its powerup's effect is shown.
void EndTutorial(MainGameSharedData& data);

// Where the colour chooser opens over a cell: on the tile's lower edge, opening downwards (isUp),
// for a cell above the middle of the view; else on its upper edge.
struct ChooserAnchor {
  Platform::Vector3 position;
  bool isUp = false;
};
ChooserAnchor ColorChooserAnchor(const VisualHelper* helper, int col, int row);
// The tile's view in front of the others, which go back to their usual order.
void BringToFront(MainGameSharedData& data, const TileRef& tile);

// The rocket and bomb effects, drawn from the interface art.
MainGameSharedData::NodeTemplate RocketTemplate(const Platform::Art::UiArt* art,
                                                std::shared_ptr<Platform::IRandom> random);
MainGameSharedData::NodeTemplate BombTemplate(const Platform::Art::UiArt* art,
                                              std::shared_ptr<Platform::IRandom> random);

}  // namespace PowerupPresentation

// Puts the nine handlers into their slots of the game scene's handler table.
void RegisterPowerupHandlers();

}  // namespace Tessel
