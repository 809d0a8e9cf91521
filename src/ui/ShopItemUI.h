#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace Tessel {

// One offer slot of the powerup shop: picture, sale badge, quantity and price. Its button calls
// OnClicked.
class ShopItemUI : public Platform::Engine::Component {
 public:
  struct Parts {
    Platform::Engine::Image* imgPowerup = nullptr;
    Platform::Engine::Image* imgSale = nullptr;
    // The badge's caption, drawn over its image ("-20%"); hidden with the badge.
    Platform::Engine::Text* textSale = nullptr;
    std::vector<Platform::Engine::Text*> textQuantities;
    std::vector<Platform::Engine::Text*> textPrices;
    Platform::Engine::Button* button = nullptr;
  };
  // Wires the button to OnClicked.
  explicit ShopItemUI(Parts parts);

  // The badge shows only when there is one.
  void Set(Platform::Engine::SpritePtr sprPowerup, Platform::Engine::SpritePtr sprSale,
           const std::string& quantity, const std::string& price, const std::string& saleText = {});
  void OnClicked();

  std::function<void()> OnClick;

  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
};

}  // namespace Tessel
