#include "ui/HudShapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "platform/art/Raster.h"
#include "ui/UiPalette.h"

namespace Tessel::HudShapes {

Style ButtonFace() {
  Style s;
  s.fill = Palette::kCreamSheer;
  s.border = Palette::kBorder;
  s.borderWidth = 7;
  s.gloss = 0.4f;
  s.dropShadow = 8;
  return s;
}

namespace {

namespace Art = Platform::Art;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Edges are one pixel wide: a pixel's cover is how far its centre lies inside, from -0.5 to 0.5.
constexpr float kEdge = 1;
constexpr Platform::Color kShadow{0.25f, 0.15f, 0.4f, 0.35f};

// `shape` is centred on the image. The shadow settles to whole pixels before the shape goes over it.
Platform::PixelImage Draw(int width, int height, const Style& s, const Art::Shape& shape) {
  Art::Canvas canvas(std::max(1, width), std::max(1, height), 1);
  if (s.dropShadow > 0) {
    canvas.Fill(Art::Translate(shape, 0, s.dropShadow), kShadow, kEdge);
    canvas = Art::Canvas(canvas.ToImage());
  }
  const Art::Shape body = s.dropShadow > 0 ? Art::Translate(shape, 0, -s.dropShadow * 0.5f) : shape;
  canvas.Fill(
      body,
      [&](float x, float y) {
        Platform::Color fill = s.fill;
        float py = y - canvas.Height() / 2.f;
        if (s.gloss > 0 && py < 0)
          fill = Art::Lighten(fill, s.gloss * Clamp01(-py / (canvas.Height() / 2.f)));
        if (s.borderWidth <= 0) return fill;
        return Art::Mix(s.border, fill, Clamp01(0.5f - (body.sdf(x, y) + s.borderWidth)));
      },
      1, kEdge);
  return canvas.ToImage();
}

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}
// Immutable once kept: the art cache's writer reads them on a worker while scenes copy them out.
struct KeptShape {
  std::shared_ptr<const Platform::PixelImage> pixels;
  Platform::SliceBorder border;
};
std::map<std::string, KeptShape>& Cache() {
  static std::map<std::string, KeptShape> cache;
  return cache;
}

// Every scene build asks for the same shapes: draw each one once per process.
template <typename Make>
Sliced CachedSliced(const std::string& key, Make make) {
  auto& mutex = CacheMutex();
  auto& cache = Cache();
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return {*it->second.pixels, it->second.border};
  }
  Sliced drawn = make();
  KeptShape kept{std::make_shared<const Platform::PixelImage>(std::move(drawn.image)), drawn.border};
  std::lock_guard lock(mutex);
  const KeptShape& in = cache.try_emplace(key, std::move(kept)).first->second;
  return {*in.pixels, in.border};
}

template <typename Make>
Platform::PixelImage Cached(const std::string& key, Make make) {
  return CachedSliced(key, [&] { return Sliced{make(), {}}; }).image;
}

// Of `size` pixel rows (or columns) of a centred shape, those whose centres lie from `lo` to `hi` of
// the middle all look alike: the first of them (`size` when none), and how many more there are.
std::pair<int, int> Alike(int size, float lo, float hi) {
  int first = size, last = -1;
  for (int i = 0; i < size; ++i) {
    const float at = i + 0.5f - size / 2.f;
    if (at >= lo && at <= hi) first = std::min(first, i), last = std::max(last, i);
  }
  return {first, std::max(0, last - first)};
}

// Floats in their shortest exact form: styles a hair apart are different pictures.
std::string Key(const char* kind, int w, int h, float r, const Style& s) {
  auto c = [](Platform::Color v) { return fmt::format("{},{},{},{}", v.r, v.g, v.b, v.a); };
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}", kind, w, h, r, c(s.fill), c(s.border), s.borderWidth,
                     s.gloss, s.dropShadow);
}

}  // namespace

void ClearCache() {
  std::lock_guard lock(CacheMutex());
  Cache().clear();
}

std::vector<Platform::Art::ArtImage> Kept() {
  std::lock_guard lock(CacheMutex());
  std::vector<Platform::Art::ArtImage> images;
  images.reserve(Cache().size());
  for (const auto& [key, kept] : Cache()) {
    const auto& b = kept.border;
    std::vector<float> numbers;
    if (key.starts_with("rect|"))
      numbers = {static_cast<float>(b.left), static_cast<float>(b.top), static_cast<float>(b.right),
                 static_cast<float>(b.bottom)};
    images.push_back({std::string(kNamePrefix) + key, kept.pixels, Platform::Art::ArtKind::Shape, numbers});
  }
  return images;
}

bool Fits(std::string_view name, std::span<const float> numbers, Platform::Art::ImageSize size) {
  if (!name.starts_with(kNamePrefix)) return false;
  name.remove_prefix(kNamePrefix.size());
  // The kind, then the width and height the shape was asked for (a gear: its diameter and teeth).
  std::string_view fields[3];
  for (auto& field : fields) {
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) return false;
    field = name.substr(0, bar);
    name.remove_prefix(bar + 1);
  }
  int asked[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const auto* end = fields[i + 1].data() + fields[i + 1].size();
    if (const auto [at, error] = std::from_chars(fields[i + 1].data(), end, asked[i]);
        error != std::errc{} || at != end)
      return false;
  }
  const int w = std::max(1, asked[0]), h = std::max(1, asked[1]);
  if (fields[0] == "rect") {
    // Whole pixels; a sliced way keeps one middle column (or row).
    if (numbers.size() != 4 || size != Platform::Art::ImageSize{w, h}) return false;
    for (float n : numbers)
      if (!(n >= 0 && n <= 16384 && n == std::floor(n))) return false;
    auto fits = [](float first, float last, int shown) {
      return (first == 0 && last == 0) || first + last + 1 == static_cast<float>(shown);
    };
    return fits(numbers[0], numbers[2], size.width) && fits(numbers[1], numbers[3], size.height);
  }
  if (!numbers.empty()) return false;
  if (fields[0] == "gear") return size == Platform::Art::ImageSize{w, w};
  if (fields[0] == "circle" || fields[0] == "up" || fields[0] == "down")
    return size == Platform::Art::ImageSize{w, h};
  return false;
}

void Seed(const std::vector<Platform::Art::ArtImage>& images) {
  std::lock_guard lock(CacheMutex());
  for (const auto& image : images)
    if (image.kind == Platform::Art::ArtKind::Shape && image.name.starts_with(kNamePrefix) &&
        !image.Empty()) {
      Platform::SliceBorder border;
      if (image.numbers.size() == 4)
        border = {static_cast<int>(image.numbers[0]), static_cast<int>(image.numbers[1]),
                  static_cast<int>(image.numbers[2]), static_cast<int>(image.numbers[3])};
      Cache().try_emplace(image.name.substr(kNamePrefix.size()), KeptShape{image.pixels, border});
    }
}

Sliced RoundedRect(int width, int height, float radius, const Style& style) {
  const float pad = style.dropShadow, edge = style.borderWidth + 1;
  const float hw = width / 2.f - 1, hh = height / 2.f - 1 - pad;
  const float r = std::min({radius, hw, hh});
  // Columns this near the centre lie on the straight part inside the border and all look alike, and
  // so do rows where both the shape (raised by half the shadow) and its shadow (lowered by all of it)
  // are straight: the picture keeps one of each. A glossy face shades down its whole height.
  // Plain ints, not bindings: the drawing below captures them.
  int left = 0, extraX = 0, top = 0, extraY = 0;
  std::tie(left, extraX) = Alike(width, -(hw - r - edge), hw - r - edge);
  std::tie(top, extraY) = Alike(height, pad - (hh - r - edge), -pad / 2 + hh - r - edge);
  if (style.gloss > 0) top = height, extraY = 0;
  const int w = width - extraX, h = height - extraY;
  // Named by the picture's own size: panels of one look and any size share it.
  return CachedSliced(Key("rect", w, h, r, style), [&] {
    Sliced out{Draw(w, h, style, Art::RoundRect(w / 2.f, h / 2.f, w / 2.f - 1, h / 2.f - 1 - pad, r)), {}};
    if (left < width) out.border.left = left, out.border.right = w - 1 - left;
    if (top < height) out.border.top = top, out.border.bottom = h - 1 - top;
    return out;
  });
}

Platform::PixelImage Circle(int diameter, const Style& style) {
  float r = diameter / 2.f - 1 - style.dropShadow;
  return Cached(Key("circle", diameter, diameter, r, style), [&] {
    return Draw(diameter, diameter, style, Art::Circle(diameter / 2.f, diameter / 2.f, r));
  });
}

Platform::PixelImage Gear(int diameter, int teeth, const Style& style) {
  const float c = diameter / 2.f, outer = c - 1 - style.dropShadow;
  return Cached(Key("gear", diameter, teeth, outer, style), [&] {
    // Teeth a quarter of the radius long, as wide as the gaps between them at the body's edge.
    const float body = outer * 0.74f, toothW = 3.14159265f * body / static_cast<float>(teeth) * 0.95f;
    Art::Shape gear = Art::Circle(c, c, body);
    for (int k = 0; k < teeth; ++k) {
      const float angle = 2 * 3.14159265f * static_cast<float>(k) / static_cast<float>(teeth);
      const Art::Shape tooth =
          Art::RoundRect(c, c - (body + outer) / 2, toothW / 2, (outer - body) / 2 + 2, toothW * 0.3f);
      gear = Art::Union(std::move(gear), Art::Rotate(tooth, c, c, angle));
    }
    return Draw(diameter, diameter, style, Art::Subtract(std::move(gear), Art::Circle(c, c, outer * 0.34f)));
  });
}

Platform::PixelImage Pointer(int width, int height, bool up, Platform::Color color) {
  Style s;
  s.fill = color;
  return Cached(Key(up ? "up" : "down", width, height, 0, s), [&] {
    // Pointing up, the tip is one pixel below the top (image y grows down); pointing down, mirrored.
    const float hw = width / 2.f - 1, h = height - 2.f, dir = up ? 1.f : -1.f;
    const Platform::Vector2 tip{width / 2.f, up ? 1 : height - 1.f}, base{tip.x, up ? height - 1.f : 1};
    const Art::Bounds box{0, 0, static_cast<float>(width), static_cast<float>(height)};
    auto edge = [&](Platform::Vector2 at, Platform::Vector2 outward) {
      return Art::HalfPlane(at, outward, box);
    };
    return Draw(width, height, s,
                Art::Intersect(Art::Intersect(edge(tip, {h, -hw * dir}), edge(tip, {-h, -hw * dir})),
                               Art::Intersect(edge(base, {0, dir}), edge(tip, {0, -dir}))));
  });
}

}  // namespace Tessel::HudShapes
