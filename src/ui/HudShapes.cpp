#include "ui/HudShapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

// Puts `extra` more copies of the centre column into the picture.
Platform::PixelImage Widen(const Platform::PixelImage& narrow, int extra) {
  if (extra <= 0) return narrow;
  const int centre = narrow.width / 2;
  Platform::PixelImage img(narrow.width + extra, narrow.height);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* column = narrow.At(centre, y);
    std::uint8_t* out = std::copy(narrow.At(0, y), column, img.At(0, y));
    for (int k = 0; k < extra; ++k) out = std::copy(column, column + 4, out);
    std::copy(column, narrow.At(0, y) + narrow.width * 4, out);
  }
  return img;
}

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}
// Immutable once kept: the art cache's writer reads them on a worker while scenes copy them out.
using Pixels = std::shared_ptr<const Platform::PixelImage>;
std::map<std::string, Pixels>& Cache() {
  static std::map<std::string, Pixels> cache;
  return cache;
}

// Every scene build asks for the same shapes: draw each one once per process.
template <typename Make>
Platform::PixelImage Cached(const std::string& key, Make make) {
  auto& mutex = CacheMutex();
  auto& cache = Cache();
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return *it->second;
  }
  auto drawn = std::make_shared<const Platform::PixelImage>(make());
  std::lock_guard lock(mutex);
  return *cache.try_emplace(key, std::move(drawn)).first->second;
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
  for (const auto& [key, pixels] : Cache())
    images.push_back({std::string(kNamePrefix) + key, pixels, Platform::Art::ArtKind::Shape, {}});
  return images;
}

bool Fits(std::string_view name, Platform::Art::ImageSize size) {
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
  if (fields[0] == "gear") return size == Platform::Art::ImageSize{w, w};
  if (fields[0] == "rect" || fields[0] == "circle" || fields[0] == "up" || fields[0] == "down")
    return size == Platform::Art::ImageSize{w, h};
  return false;
}

void Seed(const std::vector<Platform::Art::ArtImage>& images) {
  std::lock_guard lock(CacheMutex());
  for (const auto& image : images)
    if (image.kind == Platform::Art::ArtKind::Shape && image.name.starts_with(kNamePrefix) && !image.Empty())
      Cache().try_emplace(image.name.substr(kNamePrefix.size()), image.pixels);
}

Platform::PixelImage RoundedRect(int width, int height, float radius, const Style& style) {
  float pad = style.dropShadow;
  float hw = width / 2.f - 1, hh = height / 2.f - 1 - pad;
  float r = std::min({radius, hw, hh});
  return Cached(Key("rect", width, height, r, style), [&] {
    // Columns this near the centre lie on the straight part inside the border and all look alike:
    // the picture is drawn without all but one of them, which keeps wide panels cheap.
    const float flat = hw - r - style.borderWidth - 1;
    int lo = width, hi = -1;
    for (int x = 0; x < width; ++x)
      if (std::abs(x + 0.5f - width / 2.f) <= flat) lo = std::min(lo, x), hi = std::max(hi, x);
    const int extra = std::max(0, hi - lo), narrow = width - extra;
    return Widen(
        Draw(narrow, height, style, Art::RoundRect(narrow / 2.f, height / 2.f, hw - extra / 2.f, hh, r)),
        extra);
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
