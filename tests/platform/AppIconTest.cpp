/*
 * Draws the application icon from the shipped art settings and checks it pixel by pixel, then
 * exports the icon files and reads them back from disk. The first test works out the expected
 * background from the two gradient colours in the settings and counts the pixels that differ from
 * it, once near the rim and once near the middle. The second holds the size of the written
 * pictures against the table that names them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/art/AppIcon.h"
#include "platform/engine/Components.h"
#include "support/TempDir.h"

using namespace Platform;
using namespace Platform::Art;

namespace {

std::filesystem::path ConfigDir() { return TestSupport::SourceDir() / "assets/config"; }

// Rounds to the nearest byte, so 0.5 becomes 127.5 and then 128. Nothing is clamped: v has to lie
// between 0 and 1.
int Channel(float v) { return static_cast<int>(std::lround(v * 255)); }

}  // namespace

// A launcher may cut the icon to a circle, a squircle or a rounded square: it is opaque to the edge,
// its sky fills the corners, and the tiles and their board stay inside the middle 80% circle.
TEST(AppIconTest, FullBleedWithTheTilesInsideTheCircleEveryMaskKeeps) {
  const auto tiles = LoadTileArtParams(ConfigDir() / "tile_themes.json");
  const auto ui = LoadUiArtParams(ConfigDir() / "ui_art.json");
  for (int size : {48, 192}) {
    const PixelImage icon = AppIcon(tiles, ui, size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    int outsideOff = 0, insideOff = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const auto* p = icon.At(x, y);
        ASSERT_EQ(p[3], 255) << "at " << x << "," << y << " of " << size;
        // The plain sky at this row.
        const float t = (y + 0.5f) / size;
        // The gradient is sampled at the pixel's centre: at size 48, row 0 gives t = 0.5 / 48,
        // about 0.01, and row 47 about 0.99.
        const int sky[3] = {Channel(ui.backgroundTop.r + (ui.backgroundBottom.r - ui.backgroundTop.r) * t),
                            Channel(ui.backgroundTop.g + (ui.backgroundBottom.g - ui.backgroundTop.g) * t),
                            Channel(ui.backgroundTop.b + (ui.backgroundBottom.b - ui.backgroundTop.b) * t)};
        const bool sameAsSky =
            std::abs(p[0] - sky[0]) <= 3 && std::abs(p[1] - sky[1]) <= 3 && std::abs(p[2] - sky[2]) <= 3;
        const float dx = x + 0.5f - size / 2.f, dy = y + 0.5f - size / 2.f;
        // Distance from the centre as a share of the icon's width: 0.5 is the middle of an edge
        // and a corner is near 0.71. Pixels between 0.3 and 0.4 count for neither total.
        const float r = std::sqrt(dx * dx + dy * dy) / size;
        if (r > 0.4f) outsideOff += !sameAsSky;
        if (r < 0.3f) insideOff += !sameAsSky;
      }
    EXPECT_EQ(outsideOff, 0) << size;
    // The circle of radius 0.3 covers about 28% of the square, so at size 48 more than 576 of its
    // roughly 651 pixels must differ from the sky.
    EXPECT_GT(insideOff, size * size / 4) << "the tiles show at " << size;
  }
}

TEST(AppIconTest, ExportWritesEveryIconAtItsSize) {
  TestSupport::TempDir dir;
  const auto tiles = LoadTileArtParams(ConfigDir() / "tile_themes.json");
  const auto ui = LoadUiArtParams(ConfigDir() / "ui_art.json");
  ASSERT_EQ(ExportAppIcons(tiles, ui, dir.Path()), 0);
  // Keeps the loop below from passing on an empty table.
  ASSERT_EQ(AppIconFiles().size(), 3u);
  for (const auto& file : AppIconFiles()) {
    const PixelImage read = Engine::LoadPng((dir / file.name).string());
    EXPECT_EQ(read.width, file.pixels) << file.name;
    EXPECT_EQ(read.height, file.pixels) << file.name;
  }
}
