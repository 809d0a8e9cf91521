#pragma once

#include <array>
#include <functional>

#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"
#include "platform/math/Vector.h"

namespace Tessel {

// The colour chooser of the change-colour powerup: a row of five colour buttons with a pointer
// towards the tile. Positions are world units.
class ChangeTileColorUI : public Platform::Engine::Component {
 public:
  static constexpr int kColors = 5;
  static constexpr float kDuration = 0.25f;

  struct Parts {
    Platform::Engine::Node* rt = nullptr;            // the chooser; scaled in and out
    Platform::Engine::Image* imgChange = nullptr;    // pointer under the row (chooser above the tile)
    Platform::Engine::Image* imgChangeUp = nullptr;  // pointer over the row (chooser below the tile)
    Platform::Engine::Image* imgHand = nullptr;      // tutorial hand
    std::array<Platform::Engine::Button*, kColors> buttons{};
    std::array<Platform::Engine::Image*, kColors> images{};
    // The tile themes; the current one is the player record's theme.
    const Platform::Art::TileRendererConfig* config = nullptr;
  };
  // Wires button i to OnSelected(i).
  explicit ChangeTileColorUI(Parts parts);

  void Show(Platform::Vector3 position, int typeId, bool isUp, std::function<void(int)> onSelected);
  void ShowTutorial(Platform::Vector3 position, int allowTypeId, bool isUp,
                    std::function<void(int)> onSelected);
  void Hide();
  // The first press of a showing counts; later ones while it scales out do nothing.
  void OnSelected(int typeId);

  bool IsShowing() const;
  // The first picture of each colour of the player's theme into the five images.
  void RefreshImages();
  const Parts& GetParts() const { return _p; }

 private:
  void Open(Platform::Vector3 position, bool isUp, std::function<void()> onShown);

  Parts _p;
  std::function<void(int)> _onSelected;
  bool _choosing = false;
};

}  // namespace Tessel
