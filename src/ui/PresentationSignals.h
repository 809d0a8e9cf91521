#pragma once

#include <string>
#include <utility>

#include "core/SignalType.h"

namespace Tessel {

// What the scenes, popups and menus announce to the listeners around them: sound cues, analytics
// and advertising. The rules' own signals are in rules/GameSignals.h.

// A coin reward starts its flying-coins animation.
struct CoinFlyingSignal : GameCore::ISignal {};

struct ButtonPressedSignal : GameCore::ISignal {
  std::string buttonName;

  ButtonPressedSignal() = default;
  explicit ButtonPressedSignal(std::string buttonName) : buttonName(std::move(buttonName)) {}
  bool operator==(const ButtonPressedSignal&) const = default;
};

// stage: the stage just cleared.
struct StageClearSignal : GameCore::ISignal {
  int stage = 0;

  StageClearSignal() = default;
  explicit StageClearSignal(int stage) : stage(stage) {}
  bool operator==(const StageClearSignal&) const = default;
};

// The new-stage presentation finished without a rating prompt.
struct NewStageCompletedSignal : GameCore::ISignal {};
struct GameOverSignal : GameCore::ISignal {};
// The running score passed the best score, once a match.
struct NewBestSignal : GameCore::ISignal {};
// A row of a fresh board's tiles landed.
struct TileFallSignal : GameCore::ISignal {};

// Powerups used.
struct ChangeColorSignal : GameCore::ISignal {};
struct ShuffleSignal : GameCore::ISignal {};
struct RocketSignal : GameCore::ISignal {};
struct BombSignal : GameCore::ISignal {};

// Once per tile removed on screen.
struct DestroyTileSignal : GameCore::ISignal {};
struct SelectTileSignal : GameCore::ISignal {};
struct GiftFallSignal : GameCore::ISignal {};
struct GiftOpenSignal : GameCore::ISignal {};
struct ChestOpenSignal : GameCore::ISignal {};
struct MakeComboSignal : GameCore::ISignal {};
struct UnlockItemSignal : GameCore::ISignal {};
struct SpinSignal : GameCore::ISignal {};
// A segment of the turning wheel passed the pointer.
struct SpinTickSignal : GameCore::ISignal {};
struct SpinCompletedSignal : GameCore::ISignal {};
struct PauseGameSignal : GameCore::ISignal {};

// Rewarded advertisements that paid out.
struct LevelUpRewardAdSignal : GameCore::ISignal {};
struct ShopIAPRewardAdSignal : GameCore::ISignal {};

// A tile theme was chosen and saved.
struct UpdateThemeSignal : GameCore::ISignal {};

}  // namespace Tessel
