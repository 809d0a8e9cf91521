#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/art/TileArt.h"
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

// A rounded rectangle as a nine-slice picture: its middle rows and columns are all alike, so the
// picture holds one of each and the renderer stretches them to the rectangle's size. A glossy face
// shades from top to bottom, so only its columns are sliced.
struct Sliced {
  Platform::PixelImage image;
  Platform::SliceBorder border;
};
Sliced RoundedRect(int width, int height, float radius, const Style& style);
Platform::PixelImage Circle(int diameter, const Style& style);
// A gear of `teeth` rounded teeth around a round hole, filling the image.
Platform::PixelImage Gear(int diameter, int teeth, const Style& style);
// A rounded-tip triangle pointing up (or down) that fills the image.
Platform::PixelImage Pointer(int width, int height, bool up, Platform::Color color);

// Shapes are drawn once per process and kept; this forgets them (benchmarks of the first build).
void ClearCache();

// Kept shapes are named this followed by everything they were drawn from (a rounded rectangle by its
// sliced picture's size), so that a name stands for exactly one picture of this build's drawing code.
inline constexpr std::string_view kNamePrefix = "hud/";

// Every shape kept so far, in name order; the pictures are shared, not copied. A rounded rectangle's
// numbers are its slice border: left, top, right, bottom.
std::vector<Platform::Art::ArtImage> Kept();
// Whether a picture of this name, numbers and size is a shape that this code draws: the size its name
// asks for, and for a rounded rectangle a border that leaves one middle row or column.
bool Fits(std::string_view name, std::span<const float> numbers, Platform::Art::ImageSize size);
// Keeps pictures drawn earlier (by a launch of this build) under their names, so that asking for those
// shapes draws nothing. Pictures of another kind, names without the prefix, and shapes already kept
// are left alone.
void Seed(const std::vector<Platform::Art::ArtImage>& images);

}  // namespace Tessel::HudShapes
