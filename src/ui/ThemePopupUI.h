#pragma once

#include <functional>
#include <vector>

#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

class ThemeCellUI;

// Lets the player choose the look of the tiles: one cell per theme, in the configuration's order.
class ThemePopupUI final : public BasePopupUI {
 public:
  static constexpr float kThemeCoverAlpha = 0.4f;
  static constexpr float kCellGap = 30;

  struct Parts {
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Image* imgCover = nullptr;
    const Platform::Art::TileRendererConfig* config = nullptr;
    Platform::Engine::ScrollView* scrollRect = nullptr;
    // Makes a hidden cell under the scroll view's content.
    std::function<ThemeCellUI*(Platform::Engine::Node* content)> cellTemplate;
    Platform::Engine::Button* buttonClose = nullptr;
  };

  // Makes one cell per theme, the player's own selected.
  explicit ThemePopupUI(Parts parts);

  void Close() { Hide(); }
  void OnClick(ThemeCellUI* cell);

  const std::vector<ThemeCellUI*>& CellUIs() const { return _cellUIs; }

 private:
  Parts _p;
  std::vector<ThemeCellUI*> _cellUIs;
};

}  // namespace Tessel
