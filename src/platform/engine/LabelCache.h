#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math/PixelImage.h"

// Laid-out labels kept from one launch for the next: a label shown on the first frame again is taken
// from them instead of being shaped and rasterised anew.
namespace Platform::Engine::LabelCache {

// One piece of a laid-out label; the name says which label it belongs to and where it goes.
struct Picture {
  std::string name;
  std::shared_ptr<const PixelImage> pixels;
};

// Keeps every label laid out from now on, for Take.
void Record();
// The labels laid out since Record, and stops keeping them.
std::vector<Picture> Take();
// Labels an earlier launch took: the next layout of each of them is made from its pictures. Pictures
// that are not labels, or not whole, are left out.
void Seed(const std::vector<Picture>& pictures);
// Forgets what Record kept and Seed gave.
void Clear();
// What a layout depends on besides its own inputs: the font files, by path, size and time of writing.
std::string FontStamp();

}  // namespace Platform::Engine::LabelCache
