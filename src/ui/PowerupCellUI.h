#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace Tessel {

// One powerup button of the display: icon, lock, "add" badge and the stock count. It has its own
// canvas so that, when selected, it can draw above the cover.
class PowerupCellUI : public Platform::Engine::Component {
 public:
  struct Parts {
    Platform::Engine::Canvas* canvas = nullptr;
    Platform::Engine::Button* button = nullptr;
    Platform::Engine::Image* imgIcon = nullptr;
    Platform::Engine::Image* imgLock = nullptr;
    Platform::Engine::Image* imgAdd = nullptr;
    std::vector<Platform::Engine::Text*> textQuantities;
  };
  explicit PowerupCellUI(Parts parts) : _p(std::move(parts)) {}

  void SetQuantity(bool isUnlocked, int quantity);
  void SetSelected(bool selected);

  Platform::Engine::Button* GetButton() const { return _p.button; }
  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
};

}  // namespace Tessel
