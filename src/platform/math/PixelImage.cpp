/*
 * Composites one byte image over another, pixel by pixel: each target pixel is premultiplied,
 * blended with the source colour and turned back into straight bytes.
 */
#include "platform/math/PixelImage.h"

#include <algorithm>

namespace Platform {

void Premultiply(const std::uint8_t* rgba, float* premultiplied) {
  const float a = rgba[3] / 255.f;
  for (int k = 0; k < 3; ++k) premultiplied[k] = rgba[k] / 255.f * a;
  premultiplied[3] = a;
}

void Unpremultiply(const float* premultiplied, std::uint8_t* rgba) {
  // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  auto to8 = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
  const float a = premultiplied[3];
  // A fully transparent pixel has no colour to recover, so it becomes 0 instead of dividing by
  // zero.
  for (int k = 0; k < 3; ++k) rgba[k] = a > 0 ? to8(premultiplied[k] / a) : 0;
  rgba[3] = to8(a);
}

void DrawOver(PixelImage& dst, const PixelImage& src, int x, int y) {
  // With x = -3 the loop starts at source column 3, which lands on target column 0.
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(src.width, dst.width - x), y1 = std::min(src.height, dst.height - y);
  for (int sy = y0; sy < y1; ++sy)
    for (int sx = x0; sx < x1; ++sx) {
      const std::uint8_t* s = src.At(sx, sy);
      std::uint8_t* d = dst.At(x + sx, y + sy);
      float px[4];
      Premultiply(d, px);
      BlendOver(px, {s[0] / 255.f, s[1] / 255.f, s[2] / 255.f}, s[3] / 255.f);
      Unpremultiply(px, d);
    }
}

}  // namespace Platform
