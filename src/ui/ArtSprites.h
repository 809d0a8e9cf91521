#pragma once

#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"

namespace Tessel::ArtSprites {

// Generated images are drawn at 100 pixels per world unit.
inline constexpr float kPixelsPerUnit = 100;

// The engine sprite of a generated image, made once per image and density and shared; none for an
// empty image.
Platform::Engine::SpritePtr Get(const Platform::Art::ArtImage& image, float pixelsPerUnit = kPixelsPerUnit);
// Forgets every sprite (tests, and a theme set that was regenerated).
void Clear();

}  // namespace Tessel::ArtSprites
