#pragma once

#include <vector>

#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

// The one-time coin gift of a new player. The gift is credited as the popup opens; the claim
// button only shows the coins flying to the counter.
class WelcomeGiftPopupUI final : public BasePopupUI {
 public:
  static constexpr int kCoins = 10;
  static constexpr float kCoinInterval = 0.0625f;
  static constexpr float kFlightSeconds = 0.5f;

  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    std::vector<Platform::Engine::Text*> textQuantities;
    Platform::Engine::Button* btnClaim = nullptr;
    // The counter's coin: where the copies fly and what they look like.
    Platform::Engine::Image* coinTarget = nullptr;
    Platform::Engine::Node* startPosition = nullptr;
  };

  explicit WelcomeGiftPopupUI(Parts parts);

  void Show(int quantity);
  void Claim();

  const Parts& GetParts() const { return _p; }

 private:
  using BasePopupUI::Show;
  Parts _p;
};

}  // namespace Tessel
