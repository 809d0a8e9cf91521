#pragma once

#include <memory>

#include "core/Routine.h"
#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"
#include "ui/UIController.h"

namespace Tessel {

// The coin store: a rewarded advertisement for five coins, shown as ten coins flying to the counter.
// Made anew for every opening; destroys itself when closed.
class ShopIAPPopupUI final : public BasePopupUI {
 public:
  static constexpr int kRewardCoins = 5;
  static constexpr int kFlyingCoins = 10;
  static constexpr float kCoinInterval = 0.1f;
  static constexpr float kFlightSeconds = 1;
  static constexpr float kSwingSeconds = 0.5f;
  // From the last coin's launch to the counters' refresh.
  static constexpr float kSettleSeconds = 1;
  static constexpr float kCheckSeconds = 1;

  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Button* buttonWatchAds = nullptr;
    Platform::Engine::Button* buttonClose = nullptr;
    // Copied for each flying coin, which starts where it is.
    Platform::Engine::Image* startCoin = nullptr;
    Platform::Engine::Node* targetCoin = nullptr;
  };

  // Wires the buttons and fetches the player record.
  explicit ShopIAPPopupUI(Parts parts);

  // A template that lays out a new coin store under the given parent, hidden.
  static UIController::PopupTemplate Template(Platform::Engine::Scene& scene, const HudArt& art);

  void Show() override;
  void OnWatchAdsForFreeCoin();
  // Once: a second close while it scales out does nothing.
  void Close();

  const Parts& GetParts() const { return _p; }

 protected:
  void OnHidden() override;

 private:
  GameCore::Routine CheckButtonAds();
  void OnRewardedAdsCompleted();
  void FlyCoins();

  Parts _p;
  GameCore::RoutineRunner _routines;
  GameCore::RoutineHandle _buttonCheck;
  // Tells late callbacks that the popup is gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Tessel
