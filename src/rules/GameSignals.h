#pragma once

#include "core/SignalType.h"
#include "rules/PowerupType.h"

namespace Tessel {

// What the rules announce to listeners outside the hub: the interface, sound cues and analytics.
// The presentation's own signals are in ui/PresentationSignals.h.

struct HighScoreUpdatedSignal : GameCore::ISignal {};
// The coin balance changed.
struct BankrollUpdatedSignal : GameCore::ISignal {};

// A powerup quantity changed.
struct ItemUpdatedSignal : GameCore::ISignal {
  PowerupType type = PowerupType::None;

  ItemUpdatedSignal() = default;
  explicit ItemUpdatedSignal(PowerupType type) : type(type) {}
  bool operator==(const ItemUpdatedSignal&) const = default;
};

// stage: the new stage number.
struct NewStageSignal : GameCore::ISignal {
  int stage = 0;

  NewStageSignal() = default;
  explicit NewStageSignal(int stage) : stage(stage) {}
  bool operator==(const NewStageSignal&) const = default;
};

}  // namespace Tessel
