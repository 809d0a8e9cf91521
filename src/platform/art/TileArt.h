#pragma once

// The tile themes: every colour of every theme with its image variants, selection overlay and
// explosion colour, drawn at start-up from the theme parameters.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art/ArtConfig.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

namespace Platform::Art {

// A generated image, shared by everything that shows it; the engine makes its texture from the pixels.
struct ArtImage {
  std::string name;  // export path without extension: "cats/red/2", "ui/coin"
  std::shared_ptr<const PixelImage> pixels;

  bool Empty() const { return !pixels || pixels->Empty(); }
  int Width() const { return pixels ? pixels->width : 0; }
  int Height() const { return pixels ? pixels->height : 0; }
};

// What the explosion particles of one colour are tinted with.
struct ExplosionMaterial {
  Color color;
};

// The particle burst played where a tile is destroyed: white images the material tints.
struct ExplosionParticle {
  std::vector<ArtImage> images;
  int count = 14;
  float speed = 6;
  float lifetime = 0.6f;
  float size = 0.35f;
};

// One colour of one theme.
struct TileSpriteConfig {
  std::string name;
  std::vector<ArtImage> sprs;
  ArtImage selectedSpr;
  ExplosionMaterial explosionMat;

  // The variant for a sprite index; an index beyond the variants gives the first one. Throws
  // std::out_of_range when the colour has no image.
  const ArtImage& GetSprite(int index) const;
};

struct TileThemeConfig {
  std::string id;
  std::vector<TileSpriteConfig> spriteConfigs;  // indexed by the colour's type id 0..4
};

struct TileRendererConfig {
  std::vector<TileThemeConfig> themeConfigs;  // in the order the theme chooser shows them
  ExplosionParticle explosionParticle;

  // The theme with this exact id, else the first theme. Throws std::out_of_range with no themes.
  const TileThemeConfig& CurrentConfig(std::string_view themeId) const;
};

// Draws every theme; tile images are tilePixels x scale pixels square.
TileRendererConfig GenerateTiles(const TileArtParams& params, float scale = 1);

// One row per colour of every theme, variants side by side, overlay last; themes stacked.
PixelImage ContactSheet(const TileRendererConfig& tiles);

}  // namespace Platform::Art
