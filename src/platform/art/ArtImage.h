#pragma once

#include <memory>
#include <string>

#include "platform/math/PixelImage.h"

namespace Platform::Art {

// Width and height in pixels.
struct ImageSize {
  int width = 0, height = 0;
  bool operator==(const ImageSize&) const = default;
};

// A generated image, shared by everything that shows it; the engine makes its texture from the pixels.
struct ArtImage {
  std::string name;  // export path without extension: "cats/red/2", "ui/coin"
  std::shared_ptr<const PixelImage> pixels;

  bool Empty() const { return !pixels || pixels->Empty(); }
  int Width() const { return pixels ? pixels->width : 0; }
  int Height() const { return pixels ? pixels->height : 0; }
};

}  // namespace Platform::Art
