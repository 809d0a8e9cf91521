#pragma once

// Interface art drawn at start-up: panels, popups, buttons, icons, chest, gift, wheel pointer, rocket,
// bomb, cover and background.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/art/ArtConfig.h"
#include "platform/art/TileArt.h"

namespace Platform::Art {

struct UiArt {
  std::vector<ArtImage> images;  // named "ui/<name>"

  // By short name ("coin") or full name ("ui/coin"); nullptr when there is none.
  const ArtImage* Find(std::string_view name) const;
  // As Find; throws std::out_of_range naming the image when there is none.
  const ArtImage& Get(std::string_view name) const;
};

// Every image name GenerateUi makes.
const std::vector<std::string_view>& UiImageNames();

// The full name ("ui/coin") and size of every image GenerateUi makes at this scale, without drawing them.
std::vector<std::pair<std::string, ImageSize>> UiImageSizes(const UiArtParams& params, float scale = 1);

UiArt GenerateUi(const UiArtParams& params, float scale = 1, int supersample = 4);

struct GeneratedArt {
  TileRendererConfig tiles;
  UiArt ui;
};

// All of it, drawn in parallel.
GeneratedArt GenerateArt(const TileArtParams& tiles, const UiArtParams& ui, float scale = 1);

}  // namespace Platform::Art
