#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/art/TileArt.h"
#include "scene/MainGameSharedData.h"

namespace Tessel::ComboArt {

// The name of the caption of `stars` stars ("combo/stars_2").
std::string CaptionName(int stars);
inline constexpr int kStarPixels = 160;
// The size of the caption of `stars` stars.
Platform::Art::ImageSize CaptionSize(int stars, int starPixels = kStarPixels);
// A caption of `stars` gold stars, centred on a transparent ground three stars wide.
Platform::Art::ArtImage Stars(int stars, int starPixels = kStarPixels);
// The combo table of the game scene: one star and "NICE!" from 5 tiles, two and "GREAT!" from 8,
// three and "AMAZING!" from 12.
std::vector<ComboTextConfig> DefaultTable();
// The same table with captions of its own (drawn before), given by their number of stars.
std::vector<ComboTextConfig> DefaultTable(const std::function<Platform::Art::ArtImage(int stars)>& caption);

}  // namespace Tessel::ComboArt
