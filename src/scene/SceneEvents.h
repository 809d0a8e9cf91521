#pragma once

#include "hub/IGameEvent.h"
#include "rules/PowerupType.h"

// Events the game scene raises itself, beside those of the rules.
namespace Tessel {

// The theme changed: redraw every tile.
struct UpdateBoardEvent final : GameCore::IGameEvent {};

// Arms a powerup; None disarms.
struct SelectPowerupEvent final : GameCore::IGameEvent {
  explicit SelectPowerupEvent(PowerupType type) : type(type) {}
  PowerupType type;
};

struct ChangeColorTutorialEvent final : GameCore::IGameEvent {};

struct GenericTutorialEvent final : GameCore::IGameEvent {
  explicit GenericTutorialEvent(PowerupType type) : type(type) {}
  PowerupType type;
};

}  // namespace Tessel
