/*
 * Paints the layers of a round wheel in code: a disc of coloured wedges, a gold ring with lights
 * and a centre cap with a star. Face, Rim and Hub each hand Cached a lambda that draws on a fresh
 * canvas, and it runs only when that size and segment count has not been drawn before. Shapes are
 * given in units of a picture 100 across, with y growing downwards, so one set of numbers serves
 * every diameter.
 */
#include "menus/SpinWheelArt.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/art/Raster.h"

namespace Tessel::SpinWheelArt {

namespace {

namespace Art = Platform::Art;
using Platform::Color;

constexpr float kPi = 3.14159265358979f;
// Design units: every picture is 100 across.
constexpr float kCentre = 50;
// The face reaches 1.8 units past the rim's inner edge at 42.4, so no gap shows between them.
constexpr float kFaceRadius = 44.2f;
constexpr float kRimOuter = 48.6f;
constexpr float kRimInner = 42.4f;

const Color kInk = Art::Hex(0x3B2566);
const Color kGold = Art::Hex(0xFFC83D);
const Color kWhite{1, 1, 1, 1};
// Neighbours always differ; with an odd count the last wedge skips the first one's colour.
const std::array<Color, 4> kWedges{Art::Hex(0xFF6F91), Art::Hex(0xFFB938), Art::Hex(0x4FA3FF),
                                   Art::Hex(0x9B7BFF)};

// Colours repeat every four wedges, so a last wedge with index 0 would meet wedge 0 in the same
// colour. With 5 segments, wedge 4 gives 4 % 4 = 0 and takes colour 2 instead, which differs from
// its neighbours' 3 and 0.
Color WedgeColor(int i, int segments) {
  const std::size_t n = kWedges.size();
  auto index = static_cast<std::size_t>(i) % n;
  if (i == segments - 1 && segments > 1 && index == 0) index = segments % 2 == 0 ? 1 : 2;
  return kWedges[index];
}

// Every menu build asks for the same pictures: draw each once per process.
template <typename Make>
const Platform::PixelImage& Cached(char kind, int diameter, int segments, Make make) {
  // Map entries stay put when others are added, so returned references stay valid; nothing is
  // evicted.
  static std::map<std::tuple<char, int, int>, Platform::PixelImage> cache;
  const auto key = std::make_tuple(kind, diameter, segments);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

Art::Canvas NewCanvas(int diameter) { return Art::Canvas(diameter, diameter, diameter / 100.f); }

}  // namespace

Platform::PixelImage Face(int diameter, int segments) {
  return Cached('f', diameter, segments, [&] {
    Art::Canvas cv = NewCanvas(diameter);
    const float step = 2 * kPi / static_cast<float>(segments);
    // One fill for the whole disc: each point takes its wedge's colour, lighter towards the middle.
    cv.Fill(Art::Circle(kCentre, kCentre, kFaceRadius), [&](float x, float y) {
      // Clockwise from the top, with the wedge's centre line at a whole step.
      float a = std::atan2(x - kCentre, kCentre - y) + step / 2;
      // Brings the angle into one turn. With 8 segments, a point 30 degrees left of the top gives
      // -30 + 22.5 = -7.5, wraps to 352.5 and lands in wedge 7.
      a -= 2 * kPi * std::floor(a / (2 * kPi));
      // Rounding near a full turn can make the quotient equal segments; the clamp keeps it in the
      // last wedge.
      const int i = std::min(segments - 1, static_cast<int>(a / step));
      const float r = std::hypot(x - kCentre, y - kCentre) / kFaceRadius;
      return Art::Mix(Art::Lighten(WedgeColor(i, segments), 0.45f), WedgeColor(i, segments), r * r);
    });
    for (int i = 0; i < segments; ++i) {
      const float a = (static_cast<float>(i) + 0.5f) * step;
      const Platform::Vector2 rim{kCentre + kFaceRadius * std::sin(a), kCentre - kFaceRadius * std::cos(a)};
      cv.Fill(Art::Segment({kCentre, kCentre}, rim, 1.1f), Art::WithAlpha(kWhite, 0.95f));
    }
    cv.Fill(Art::Ring(kCentre, kCentre, kFaceRadius - 3, 0.8f), Art::WithAlpha(kWhite, 0.35f));
    return cv.ToImage();
  });
}

Platform::PixelImage Rim(int diameter, int segments) {
  return Cached('r', diameter, segments, [&] {
    Art::Canvas cv = NewCanvas(diameter);
    const float mid = (kRimOuter + kRimInner) / 2, width = kRimOuter - kRimInner;
    const Art::Shape ring = Art::Ring(kCentre, kCentre, mid, width);
    // The rim's shadow falls on the face below its upper edge.
    cv.Fill(Art::Translate(Art::Ring(kCentre, kCentre, mid - 0.5f, width), 0, 1.2f),
            Art::WithAlpha(kInk, 0.35f), 1.5f);
    cv.FillOutlined(ring, Art::Linear({0, 0}, Art::Lighten(kGold, 0.35f), {0, 100}, Art::Darken(kGold, 0.2f)),
                    kInk, 0.9f);
    // Even lights sit on the wedges' centre lines at rest and odd ones on the borders: with 8
    // segments, 16 lights stand 22.5 degrees apart.
    for (int i = 0; i < 2 * segments; ++i) {
      const float a = kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float x = kCentre + mid * std::sin(a), y = kCentre - mid * std::cos(a);
      cv.Fill(Art::Circle(x, y, 2.1f), Art::WithAlpha(Art::Hex(0xFFF3B0), 0.5f), 1.2f);
      cv.Fill(Art::Circle(x, y, 1.35f), i % 2 ? Art::Hex(0xFFF3B0) : kWhite);
    }
    return cv.ToImage();
  });
}

Platform::PixelImage Hub(int diameter) {
  return Cached('h', diameter, 0, [&] {
    Art::Canvas cv = NewCanvas(diameter);
    const Art::Shape cap = Art::Circle(kCentre, kCentre, 44);
    cv.Fill(Art::Translate(cap, 0, 4), Art::WithAlpha(kInk, 0.35f), 4);
    cv.FillOutlined(
        cap,
        Art::Radial({kCentre - 12, kCentre - 14}, 60, Art::Lighten(kGold, 0.55f), Art::Darken(kGold, 0.1f)),
        kInk, 4);
    cv.Fill(Art::Ring(kCentre, kCentre, 34, 3), Art::Darken(kGold, 0.25f));
    // The darker star goes first and 1.5 units lower, so its edge shows beneath the white one.
    cv.Fill(Art::Offset(Art::Star(kCentre, kCentre + 1.5f, 24, 11, 5, -kPi / 2), 2),
            Art::Darken(kGold, 0.3f));
    cv.Fill(Art::Offset(Art::Star(kCentre, kCentre, 24, 11, 5, -kPi / 2), 2), kWhite);
    cv.Fill(Art::Ellipse(kCentre - 14, kCentre - 22, 12, 6), Art::WithAlpha(kWhite, 0.45f), 5);
    return cv.ToImage();
  });
}

}  // namespace Tessel::SpinWheelArt
