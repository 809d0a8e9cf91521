#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/PixelImage.h"

// Laid-out labels kept from one launch for the next: a label shown on the first frame again is taken
// from them instead of being shaped and rasterised anew.
namespace Platform::Engine::LabelCache {

// The start of every label picture's name.
inline constexpr std::string_view kNamePrefix = "label|";

// One piece of a laid-out label; the name says which label it belongs to and where it goes.
struct Picture {
  std::string name;
  std::shared_ptr<const PixelImage> pixels;
};

// Keeps every label laid out from now on (those made from seeds too), for Kept, until Stop.
void Record();
// Keeps no more labels; those kept so far stay.
void Stop();
// Any thread: the pieces of every label kept so far. The pictures are the labels' own, not copies.
std::vector<Picture> Kept();
// Labels an earlier launch took: the next layout of each of them is made from its pictures. Pictures
// that are not labels, or not whole, are left out.
void Seed(const std::vector<Picture>& pictures);
// Forgets what Record kept and Seed gave, and stops keeping.
void Clear();
// What a layout depends on besides its own inputs: the font files, by path, size and time of writing.
std::string FontStamp();

}  // namespace Platform::Engine::LabelCache
