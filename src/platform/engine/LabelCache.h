#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art/ArtImage.h"

// Laid-out labels kept from one launch for the next: a label shown on the first frame again is taken
// from them instead of being shaped and rasterised anew.
namespace Platform::Engine::LabelCache {

// Keeps every label laid out from now on (those made from seeds too), for Kept, until Stop.
void Record();
// Keeps no more labels; those kept so far stay.
void Stop();
// Any thread: the pieces of every label kept so far, each named by the key of the label it belongs to,
// with where it goes and its colour as numbers. The pictures are the labels' own, not copies.
std::vector<Art::ArtImage> Kept();
// Whether a picture of this key, numbers and size is a piece of a label that a layout could have made.
bool Fits(std::string_view key, std::span<const float> numbers, Art::ImageSize size);
// Labels an earlier launch kept: the next layout of each of them is made from its pictures. Pictures
// that are not labels (by Fits), or not whole, are left out.
void Seed(const std::vector<Art::ArtImage>& pictures);
// Forgets what Record kept and Seed gave, and stops keeping.
void Clear();
// What a layout depends on besides its own inputs: the font files, by path, size and time of writing.
std::string FontStamp();

}  // namespace Platform::Engine::LabelCache
