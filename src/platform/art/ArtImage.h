#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/PixelImage.h"

namespace Platform::Art {

// Width and height in pixels.
struct ImageSize {
  int width = 0, height = 0;
  bool operator==(const ImageSize&) const = default;
};

// What made a picture: the art configuration, or a scene as it was built (an interface shape, a piece
// of a laid-out label). The art cache checks each kind by its own code.
enum class ArtKind : std::uint8_t { Drawn = 0, Shape = 1, LabelPiece = 2 };

// A generated image, shared by everything that shows it; the engine makes its texture from the pixels.
struct ArtImage {
  ArtImage() = default;
  ArtImage(std::string name, std::shared_ptr<const PixelImage> pixels, ArtKind kind = ArtKind::Drawn,
           std::vector<float> numbers = {})
      : name(std::move(name)), pixels(std::move(pixels)), kind(kind), numbers(std::move(numbers)) {}

  std::string name;  // export path without extension: "cats/red/2", "ui/coin"
  std::shared_ptr<const PixelImage> pixels;
  ArtKind kind = ArtKind::Drawn;
  // What else a kept picture stands for, as numbers (a label piece's place, colour and block).
  std::vector<float> numbers;

  bool Empty() const { return !pixels || pixels->Empty(); }
  int Width() const { return pixels ? pixels->width : 0; }
  int Height() const { return pixels ? pixels->height : 0; }
};

}  // namespace Platform::Art
