#pragma once

#include <vector>

#include "platform/art/TileArt.h"
#include "scene/MainGameSharedData.h"

namespace Tessel::ComboArt {

// A caption of `stars` gold stars, centred on a transparent ground three stars wide.
Platform::Art::ArtImage Stars(int stars, int starPixels = 160);
// The combo table of the game scene: one star and "NICE!" from 5 tiles, two and "GREAT!" from 8,
// three and "AMAZING!" from 12.
std::vector<ComboTextConfig> DefaultTable();

}  // namespace Tessel::ComboArt
