#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/HudShapes.h"

namespace UiTest {
namespace {

using namespace Tessel;

std::vector<std::uint8_t> Column(const Platform::PixelImage& img, int x) {
  std::vector<std::uint8_t> column;
  for (int y = 0; y < img.height; ++y) column.insert(column.end(), img.At(x, y), img.At(x, y) + 4);
  return column;
}

// A wide rounded rectangle has the ends of one too short to have a straight part, and a flat middle.
TEST(HudShapesTest, WideRectanglesKeepTheEndsOfShortOnes) {
  HudShapes::Style s;
  s.fill = {1.f, 0.976f, 0.93f, 0.96f};
  s.border = {0.56f, 0.42f, 0.94f, 1};
  s.borderWidth = 6;
  s.gloss = 0.4f;
  s.dropShadow = 6;
  // 76 wide: the rounded ends (radius 30) and the border meet in the middle.
  const auto shortOne = HudShapes::RoundedRect(76, 100, 30, s);
  for (int width : {400, 401}) {
    const auto wide = HudShapes::RoundedRect(width, 100, 30, s);
    ASSERT_EQ(wide.width, width);
    ASSERT_EQ(wide.height, 100);
    for (int x = 0; x < 38; ++x) {
      EXPECT_EQ(Column(wide, x), Column(shortOne, x)) << width << " left column " << x;
      EXPECT_EQ(Column(wide, width - 1 - x), Column(shortOne, 75 - x)) << width << " right column " << x;
    }
    for (int x = 38; x < width - 38; ++x)
      EXPECT_EQ(Column(wide, x), Column(wide, 38)) << width << " column " << x;
  }
}

// A shape is kept under a name that stands for exactly what it was drawn from: a picture seeded under
// that name is what the next ask returns, and styles a hair apart are not taken for one another.
TEST(HudShapesTest, SeededPicturesAreServedUnderTheirExactNames) {
  HudShapes::Style s;
  s.fill = {0.5f, 0.5f, 0.5f, 1};
  HudShapes::ClearCache();
  const auto drawn = HudShapes::RoundedRect(60, 40, 5, s);
  const auto kept = HudShapes::Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].name.starts_with(HudShapes::kNamePrefix)) << kept[0].name;
  EXPECT_EQ(kept[0].kind, Platform::Art::ArtKind::Shape);
  EXPECT_TRUE(kept[0].pixels->rgba == drawn.rgba);

  auto marker = std::make_shared<Platform::PixelImage>(60, 40);
  marker->rgba[0] = 7;
  HudShapes::ClearCache();
  HudShapes::Seed({{kept[0].name, marker, Platform::Art::ArtKind::Shape},
                   {kept[0].name, marker},
                   {"ui/coin", marker, Platform::Art::ArtKind::Shape},
                   {std::string(HudShapes::kNamePrefix), nullptr, Platform::Art::ArtKind::Shape}});
  ASSERT_EQ(HudShapes::Kept().size(), 1u);
  EXPECT_TRUE(HudShapes::RoundedRect(60, 40, 5, s).rgba == marker->rgba);

  HudShapes::Style hair = s;
  hair.fill.r = 0.5004f;
  for (const auto& other :
       {HudShapes::RoundedRect(60, 40, 5.004f, s), HudShapes::RoundedRect(60, 40, 5, hair)})
    EXPECT_FALSE(other.rgba == marker->rgba);
  EXPECT_EQ(HudShapes::Kept().size(), 3u);
  HudShapes::ClearCache();
}

}  // namespace
}  // namespace UiTest
