#pragma once

#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

// Plain interface shapes drawn at their display size, so corners stay round at any width.
namespace Tessel::HudShapes {

struct Style {
  Platform::Color fill = Platform::Color::White();
  Platform::Color border = Platform::Color::Clear();
  float borderWidth = 0;
  // A lighter band across the top half, for a soft raised look.
  float gloss = 0;
  // A darker rim drawn under the shape, this many pixels lower.
  float dropShadow = 0;
};

// The cream, glossy face of a button that stands out of the screen: the powerup cells, the menu's
// round buttons.
Style ButtonFace();

Platform::PixelImage RoundedRect(int width, int height, float radius, const Style& style);
Platform::PixelImage Circle(int diameter, const Style& style);
// A gear of `teeth` rounded teeth around a round hole, filling the image.
Platform::PixelImage Gear(int diameter, int teeth, const Style& style);
// A rounded-tip triangle pointing up (or down) that fills the image.
Platform::PixelImage Pointer(int width, int height, bool up, Platform::Color color);

// Shapes are drawn once per process and kept; this forgets them (benchmarks of the first build).
void ClearCache();

}  // namespace Tessel::HudShapes
