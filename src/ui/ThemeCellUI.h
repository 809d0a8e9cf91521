#pragma once

#include <vector>

#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"
#include "platform/math/Vector.h"

namespace Tessel {

// One tile theme in the theme popup: the first picture of each of its colours, framed green when chosen.
class ThemeCellUI final : public Platform::Engine::Component {
 public:
  static constexpr Platform::Color _selectedColor{0.231f, 1.f, 0.156f, 1.f};

  struct Parts {
    Platform::Engine::Button* button = nullptr;
    Platform::Engine::Image* imgSelected = nullptr;
    // One per colour, by type id.
    std::vector<Platform::Engine::Image*> imgCats;
    // The theme's name, where the layout has one.
    Platform::Engine::Text* textName = nullptr;
  };

  explicit ThemeCellUI(Parts parts) : button(parts.button), _p(std::move(parts)) {}

  Platform::Engine::Button* button;

  void Setup(const Platform::Art::TileThemeConfig& config);
  const Platform::Art::TileThemeConfig* ThemeConfig() const { return _config; }
  void SetSelected(bool selected);

  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
  const Platform::Art::TileThemeConfig* _config = nullptr;
};

}  // namespace Tessel
