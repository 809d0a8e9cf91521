#include "platform/art/AppIcon.h"

#include <cmath>

#include "platform/art/Png.h"
#include "platform/art/Raster.h"
#include "platform/art/TileArt.h"

namespace Platform::Art {

PixelImage AppIcon(const TileArtParams& tiles, const UiArtParams& ui, int pixels) {
  // Two by two tiles, each a little over a quarter of the icon: their corners are the sprites'
  // transparent margins, so the faces stay inside the circle a round mask keeps.
  const int tile = static_cast<int>(std::lround(pixels * 0.28f));
  TileArtParams first = tiles;
  first.themes.resize(first.themes.empty() ? 0 : 1);
  const auto drawn = GenerateTiles(first, static_cast<float>(tile) / std::max(1, tiles.tilePixels));

  Canvas canvas(pixels, pixels, pixels / 100.f, tiles.supersample);
  // Past the edges, so that the border pixels are not anti-aliased against nothing.
  canvas.Fill(RoundRect(50, 50, 52, 52, 0),
              Linear({50, 0}, ui.backgroundTop, {50, 100}, ui.backgroundBottom));
  // A light board under the tiles, its rounded corners inside that circle too.
  canvas.Fill(RoundRect(50, 51, 30, 30, 13), WithAlpha(Hex(0x2B2340), 0.14f), 2);
  canvas.Fill(RoundRect(50, 50, 30, 30, 13), WithAlpha(Hex(0xFFFFFF), 0.4f));
  PixelImage icon = canvas.ToImage();
  if (drawn.themeConfigs.empty()) return icon;

  // Red and yellow over blue and purple: the most distinct colours of the shipped theme.
  const auto& colours = drawn.themeConfigs.front().spriteConfigs;
  const int order[4] = {0, 1, 3, 4};
  const int origin = (pixels - 2 * tile) / 2;
  for (int i = 0; i < 4; ++i) {
    const auto& colour = colours[static_cast<std::size_t>(order[i]) % colours.size()];
    DrawOver(icon, *colour.GetSprite(0).pixels, origin + (i % 2) * tile, origin + (i / 2) * tile);
  }
  return icon;
}

const std::vector<AppIconFile>& AppIconFiles() {
  static const std::vector<AppIconFile> files = {
      {"icons/icon-192.png", 192}, {"icons/icon-512.png", 512}, {"icons/apple-touch-icon.png", 180}};
  return files;
}

int ExportAppIcons(const TileArtParams& tiles, const UiArtParams& ui, const std::filesystem::path& dir) {
  int failed = 0;
  for (const auto& file : AppIconFiles())
    failed += !SavePng(AppIcon(tiles, ui, file.pixels), dir / file.name);
  return failed;
}

}  // namespace Platform::Art
