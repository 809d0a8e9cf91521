#pragma once

#include "hub/EventHandler.h"
#include "rules/GameEvents.h"
#include "scene/MainGameSharedData.h"

// The game scene's floating chest and gift buttons: they fly in, sway for a while and fly out
// again unless the player presses them.
namespace Tessel {

class ShowChestEventHandler final : public GameCore::EventHandler<ShowChestEvent, MainGameSharedData> {
 protected:
  // After the board animations already queued.
  void Handle(const ShowChestEvent& event) override;
};

class ShowRandomGiftEventHandler final
    : public GameCore::EventHandler<ShowRandomGiftEvent, MainGameSharedData> {
 protected:
  // At once.
  void Handle(const ShowRandomGiftEvent& event) override;
};

namespace RewardButtons {
inline constexpr float kFlySeconds = 1.5f;
inline constexpr float kSwingSeconds = 0.75f;
inline constexpr int kSwings = 4;
// Flies `button` in from the display's outer marker and back out again (9 s in all).
void FlyIn(UIController* ui, Platform::Engine::Button* button);
// FlyIn once no popup or tutorial is open and the board's animations have played.
void FlyInWhenSeen(MainGameSharedData& data, Platform::Engine::Button* button);
}  // namespace RewardButtons

// Puts both handlers into their slots of the game scene's handler table.
void RegisterRewardHandlers();

}  // namespace Tessel
