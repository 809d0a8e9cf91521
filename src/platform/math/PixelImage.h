#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Vector.h"

namespace Platform {

// The sides of a nine-slice picture, in pixels: its corners keep their size, its edges stretch along
// themselves and its centre both ways. All zero: the whole picture stretches.
struct SliceBorder {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
  bool operator==(const SliceBorder&) const = default;
};

// An image in memory: rows top to bottom, 4 bytes a pixel (R, G, B, A; straight alpha).
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  PixelImage() = default;
  PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* At(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Blending works on premultiplied RGBA floats from 0 to 1 and rounds once, on the way back to bytes.

// Paints colour `c` (its own alpha ignored) at opacity `alpha` over the premultiplied pixel `dst`.
inline void BlendOver(float* dst, Color c, float alpha) {
  dst[0] = c.r * alpha + dst[0] * (1 - alpha);
  dst[1] = c.g * alpha + dst[1] * (1 - alpha);
  dst[2] = c.b * alpha + dst[2] * (1 - alpha);
  dst[3] = alpha + dst[3] * (1 - alpha);
}

// An image's pixel as premultiplied floats, and back to straight bytes.
void Premultiply(const std::uint8_t* rgba, float* premultiplied);
void Unpremultiply(const float* premultiplied, std::uint8_t* rgba);

// Draws `src` over `dst` with its top-left corner at (x, y); what falls outside `dst` is cut off.
void DrawOver(PixelImage& dst, const PixelImage& src, int x, int y);

}  // namespace Platform
