#pragma once

#include "scene/VisualHelper.h"
#include "ui/UIController.h"

namespace Tessel::GameScenes {

// Board layout, in world units (tiles are 112 pixels at 100 pixels a unit; a world unit is 100
// canvas units on every screen). The board stands above the powerup bar, which stands above the
// ad banner's strip; on a 9:16 screen the width limits it, on wider screens up to 3:4 the height
// limits it and it is centred across, and on taller screens it is centred in the band between the
// top band and the powerup bar.
struct BoardLayout {
  static constexpr float kOriginalTileSize = 1.12f;
  static constexpr float kPaddingEdge = 0.25f;
  static constexpr float kPaddingEachOther = 0.05f;
  static constexpr float kOffsetY = (kHudBannerHeight + kHudBottomHeight) / 100 + 0.2f;
  static constexpr float kBandTop = kHudTopHeight / 100;
  // Gives the helper these values.
  static void Configure(VisualHelper& helper);
};

}  // namespace Tessel::GameScenes
