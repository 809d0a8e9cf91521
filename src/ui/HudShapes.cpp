#include "ui/HudShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace Tessel::HudShapes {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Signed distance to a rounded rectangle centred at the origin (negative inside).
float RoundedBox(float px, float py, float hw, float hh, float r) {
  float qx = std::abs(px) - hw + r, qy = std::abs(py) - hh + r;
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

void Put(Platform::PixelImage& img, int x, int y, Platform::Color c) {
  auto* p = img.At(x, y);
  // Straight alpha over whatever is there already.
  float da = p[3] / 255.f, sa = Clamp01(c.a);
  float oa = sa + da * (1 - sa);
  auto mix = [&](int i, float s) {
    float d = p[i] / 255.f;
    float v = oa > 0 ? (s * sa + d * da * (1 - sa)) / oa : 0;
    p[i] = static_cast<std::uint8_t>(Clamp01(v) * 255 + 0.5f);
  };
  mix(0, c.r);
  mix(1, c.g);
  mix(2, c.b);
  p[3] = static_cast<std::uint8_t>(oa * 255 + 0.5f);
}

Platform::Color Lighter(Platform::Color c, float k) {
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

// Columns with |x| <= uniformHalfWidth (from the centre) all look like the centre column: each row
// computes that one pixel and copies it across, which keeps wide panels cheap.
template <typename Dist>
Platform::PixelImage Draw(int width, int height, const Style& s, Dist dist, float uniformHalfWidth = -1) {
  Platform::PixelImage img(std::max(1, width), std::max(1, height));
  auto shade = [&](int x, int y) {
    float px = x + 0.5f - img.width / 2.f, py = y + 0.5f - img.height / 2.f;
    if (s.dropShadow > 0) {
      float d = dist(px, py - s.dropShadow);
      float cov = Clamp01(0.5f - d);
      if (cov > 0) Put(img, x, y, {0.25f, 0.15f, 0.4f, 0.35f * cov});
    }
    float d = dist(px, py + (s.dropShadow > 0 ? s.dropShadow * 0.5f : 0));
    float cov = Clamp01(0.5f - d);
    if (cov <= 0) return;
    Platform::Color fill = s.fill;
    if (s.gloss > 0 && py < 0) fill = Lighter(fill, s.gloss * Clamp01(-py / (img.height / 2.f)));
    if (s.borderWidth > 0) {
      float inner = Clamp01(0.5f - (d + s.borderWidth));
      Platform::Color c{fill.r * inner + s.border.r * (1 - inner), fill.g * inner + s.border.g * (1 - inner),
                        fill.b * inner + s.border.b * (1 - inner), fill.a * inner + s.border.a * (1 - inner)};
      c.a *= cov;
      Put(img, x, y, c);
    } else {
      fill.a *= cov;
      Put(img, x, y, fill);
    }
  };
  int bandLo = img.width, bandHi = -1;
  if (uniformHalfWidth >= 0)
    for (int x = 0; x < img.width; ++x)
      if (std::abs(x + 0.5f - img.width / 2.f) <= uniformHalfWidth) {
        bandLo = std::min(bandLo, x);
        bandHi = std::max(bandHi, x);
      }
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (x == bandLo) {
        shade(x, y);
        const std::uint8_t* src = img.At(x, y);
        for (int k = x + 1; k <= bandHi; ++k) std::copy(src, src + 4, img.At(k, y));
        x = bandHi;
        continue;
      }
      shade(x, y);
    }
  }
  return img;
}

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, Platform::PixelImage>& Cache() {
  static std::map<std::string, Platform::PixelImage> cache;
  return cache;
}

// Every scene build asks for the same shapes: draw each one once per process.
template <typename Make>
Platform::PixelImage Cached(const std::string& key, Make make) {
  auto& mutex = CacheMutex();
  auto& cache = Cache();
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  Platform::PixelImage img = make();
  std::lock_guard lock(mutex);
  cache.emplace(key, img);
  return img;
}

std::string Key(const char* kind, int w, int h, float r, const Style& s) {
  auto c = [](Platform::Color v) { return fmt::format("{:.3f},{:.3f},{:.3f},{:.3f}", v.r, v.g, v.b, v.a); };
  return fmt::format("{}|{}|{}|{:.2f}|{}|{}|{:.2f}|{:.2f}|{:.2f}", kind, w, h, r, c(s.fill), c(s.border),
                     s.borderWidth, s.gloss, s.dropShadow);
}

}  // namespace

void ClearCache() {
  std::lock_guard lock(CacheMutex());
  Cache().clear();
}

Platform::PixelImage RoundedRect(int width, int height, float radius, const Style& style) {
  float pad = style.dropShadow;
  float hw = width / 2.f - 1, hh = height / 2.f - 1 - pad;
  float r = std::min({radius, hw, hh});
  return Cached(Key("rect", width, height, r, style), [&] {
    return Draw(
        width, height, style, [=](float x, float y) { return RoundedBox(x, y, hw, hh, r); },
        hw - r - style.borderWidth - 1);
  });
}

Platform::PixelImage Circle(int diameter, const Style& style) {
  float r = diameter / 2.f - 1 - style.dropShadow;
  return Cached(Key("circle", diameter, diameter, r, style), [&] {
    return Draw(diameter, diameter, style, [=](float x, float y) { return std::sqrt(x * x + y * y) - r; });
  });
}

Platform::PixelImage Pointer(int width, int height, bool up, Platform::Color color) {
  Style s;
  s.fill = color;
  float hw = width / 2.f - 1, h = height - 2.f;
  return Cached(Key(up ? "up" : "down", width, height, 0, s), [&] {
    // Distance to the triangle's edges; the tip is at the top when pointing up (image y grows down).
    return Draw(width, height, s, [=](float x, float y) {
      float ty = up ? y + height / 2.f - 1 : height / 2.f - 1 - y;  // 0 at the tip, h at the base
      float len = std::sqrt(hw * hw + h * h);
      float side = (std::abs(x) * h - ty * hw) / len;
      float base = ty - h;
      return std::max({side, base, -ty});
    });
  });
}

}  // namespace Tessel::HudShapes
