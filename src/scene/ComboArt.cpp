#include "scene/ComboArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace Tessel::ComboArt {

namespace {

struct Point {
  float x, y;
};

// Even-odd test: counts the edges that a line going right from the point crosses; an odd number
// means inside.
bool Inside(const std::array<Point, 10>& poly, float x, float y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // The first test passes only edges with ends on different sides of y, so the division below
    // never has a zero divisor.
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

std::array<Point, 10> Star(float cx, float cy, float outer, float inner) {
  std::array<Point, 10> p{};
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    // Starts at 90 degrees and turns by 36, swapping between outer and inner radius. The sine is
    // subtracted because rows grow downwards, so the first tip points up.
    const float a = static_cast<float>(M_PI) / 2 + static_cast<float>(i) * static_cast<float>(M_PI) / 5;
    p[static_cast<std::size_t>(i)] = {cx + r * std::cos(a), cy - r * std::sin(a)};
  }
  return p;
}

}  // namespace

std::string CaptionName(int stars) { return "combo/stars_" + std::to_string(stars); }

Platform::Art::ImageSize CaptionSize(int stars, int starPixels) {
  // Every caption has room for three stars, so that they all fill the caption's frame alike.
  return {std::max(3, stars) * starPixels, starPixels};
}

Platform::Art::ArtImage Stars(int stars, int starPixels) {
  stars = std::max(1, stars);
  const auto [w, h] = CaptionSize(stars, starPixels);
  const int left = (w - stars * starPixels) / 2;
  auto image = std::make_shared<Platform::PixelImage>(w, h);
  constexpr int kSamples = 3;
  const float outer = starPixels * 0.48f;
  // The stars are alike: the first is drawn and copied into the other cells.
  {
    const float cx = left + 0.5f * starPixels, cy = h * 0.52f;
    const auto rim = Star(cx, cy, outer, outer * 0.45f);
    const auto body = Star(cx, cy, outer * 0.82f, outer * 0.82f * 0.45f);
    for (int y = 0; y < h; ++y)
      for (int x = left; x < left + starPixels; ++x) {
        int inRim = 0, inBody = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
            inRim += Inside(rim, px, py);
            inBody += Inside(body, px, py);
          }
        if (inRim == 0) continue;
        const float body01 = static_cast<float>(inBody) / (kSamples * kSamples);
        // Gold body with a lighter top, inside a dark amber rim.
        const float light = 1.f - 0.25f * static_cast<float>(y) / h;
        const float r = (1.0f * body01 + 0.78f * (1 - body01)) * light;
        const float g = (0.84f * body01 + 0.45f * (1 - body01)) * light;
        const float b = (0.25f * body01 + 0.05f * (1 - body01)) * light;
        auto* p = image->At(x, y);
        p[0] = static_cast<std::uint8_t>(std::lround(std::min(1.f, r) * 255));
        p[1] = static_cast<std::uint8_t>(std::lround(std::min(1.f, g) * 255));
        p[2] = static_cast<std::uint8_t>(std::lround(std::min(1.f, b) * 255));
        p[3] = static_cast<std::uint8_t>(255 * inRim / (kSamples * kSamples));
      }
  }
  for (int s = 1; s < stars; ++s)
    for (int y = 0; y < h; ++y)
      std::copy(image->At(left, y), image->At(left + starPixels, y), image->At(left + s * starPixels, y));
  return {CaptionName(stars), image};
}

std::vector<ComboTextConfig> DefaultTable() {
  return DefaultTable([](int stars) { return Stars(stars); });
}

std::vector<ComboTextConfig> DefaultTable(const std::function<Platform::Art::ArtImage(int stars)>& caption) {
  // The ranges join without a gap (5 to 7, 8 to 11, 12 to 100); keep it so when changing one end.
  return {
      {5, 7, {caption(1)}, "NICE!"}, {8, 11, {caption(2)}, "GREAT!"}, {12, 100, {caption(3)}, "AMAZING!"}};
}

}  // namespace Tessel::ComboArt
