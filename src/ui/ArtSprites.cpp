#include "ui/ArtSprites.h"

#include <map>
#include <memory>

namespace Tessel::ArtSprites {

namespace {
using Key = std::pair<const Platform::PixelImage*, float>;
using Entry = std::pair<std::weak_ptr<const Platform::PixelImage>, Platform::Engine::SpritePtr>;
// Keyed by the pixels' identity; the weak entry tells a live image from a freed one at the same address.
std::map<Key, Entry>& Cache() {
  static std::map<Key, Entry> cache;
  return cache;
}
}  // namespace

Platform::Engine::SpritePtr Get(const Platform::Art::ArtImage& image, float pixelsPerUnit) {
  if (image.Empty()) return nullptr;
  auto& cache = Cache();
  const Key key{image.pixels.get(), pixelsPerUnit};
  auto it = cache.find(key);
  if (it != cache.end() && !it->second.first.expired()) return it->second.second;
  auto sprite = Platform::Engine::MakeSprite(image.pixels, pixelsPerUnit);
  cache[key] = {image.pixels, sprite};
  return sprite;
}

void Clear() { Cache().clear(); }

}  // namespace Tessel::ArtSprites
