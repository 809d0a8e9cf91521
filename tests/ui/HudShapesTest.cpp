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

// A rounded rectangle is one small picture whatever its size: its ends are those of one too short
// to have a straight part, with one middle column between them (and one middle row, unless a gloss
// shades it top to bottom), which the renderer stretches.
TEST(HudShapesTest, RectanglesOfAnySizeAreOneSlicedPicture) {
  HudShapes::Style s;
  s.fill = {1.f, 0.976f, 0.93f, 0.96f};
  s.border = {0.56f, 0.42f, 0.94f, 1};
  s.borderWidth = 6;
  s.dropShadow = 6;
  HudShapes::Style glossy = s;
  glossy.gloss = 0.4f;
  // 76 wide: the rounded ends (radius 30) and the border meet in the middle.
  const auto shortOne = HudShapes::RoundedRect(76, 100, 30, glossy);
  EXPECT_FALSE(shortOne.border.Any());
  ASSERT_EQ(shortOne.image.width, 76);
  for (int width : {400, 401}) {
    const auto wide = HudShapes::RoundedRect(width, 100, 30, glossy);
    const auto& b = wide.border;
    ASSERT_EQ(b.left, 38) << width;
    EXPECT_EQ(b.top + b.bottom, 0) << width << ": a glossy face is sliced across only";
    ASSERT_EQ(wide.image.width, b.left + b.right + 1) << width;
    ASSERT_EQ(wide.image.height, 100);
    for (int x = 0; x < 38; ++x) {
      EXPECT_EQ(Column(wide.image, x), Column(shortOne.image, x)) << width << " left column " << x;
      EXPECT_EQ(Column(wide.image, wide.image.width - 1 - x), Column(shortOne.image, 75 - x))
          << width << " right column " << x;
    }
  }
  // Drawn apart, not served from one kept picture.
  const auto a = HudShapes::RoundedRect(400, 300, 30, s);
  HudShapes::ClearCache();
  const auto b = HudShapes::RoundedRect(401, 301, 30, s);
  HudShapes::ClearCache();
  (void)HudShapes::RoundedRect(400, 300, 30, s);
  (void)HudShapes::RoundedRect(900, 1300, 30, s);
  EXPECT_EQ(HudShapes::Kept().size(), 1u) << "panels of one look and two sizes are two pictures";
  HudShapes::ClearCache();
  EXPECT_TRUE(a.border.top > 0 && a.border.bottom > 0);
  EXPECT_EQ(a.image.height, a.border.top + a.border.bottom + 1);
  EXPECT_EQ(a.border, b.border);
  EXPECT_TRUE(a.image.rgba == b.image.rgba) << "a taller or wider panel is not the same picture stretched";
}

// A shape is kept under a name that stands for exactly what it was drawn from: a picture seeded under
// that name is what the next ask returns, and styles a hair apart are not taken for one another.
TEST(HudShapesTest, SeededPicturesAreServedUnderTheirExactNames) {
  HudShapes::Style s;
  s.fill = {0.5f, 0.5f, 0.5f, 1};
  HudShapes::ClearCache();
  const auto sliced = HudShapes::RoundedRect(60, 40, 5, s);
  const auto& drawn = sliced.image;
  ASSERT_TRUE(sliced.border.Any());
  const auto kept = HudShapes::Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].name.starts_with(HudShapes::kNamePrefix)) << kept[0].name;
  EXPECT_EQ(kept[0].kind, Platform::Art::ArtKind::Shape);
  EXPECT_TRUE(kept[0].pixels->rgba == drawn.rgba);

  auto marker = std::make_shared<Platform::PixelImage>(drawn.width, drawn.height);
  marker->rgba[0] = 7;
  HudShapes::ClearCache();
  HudShapes::Seed({{kept[0].name, marker, Platform::Art::ArtKind::Shape, kept[0].numbers},
                   {kept[0].name, marker},
                   {"ui/coin", marker, Platform::Art::ArtKind::Shape},
                   {std::string(HudShapes::kNamePrefix), nullptr, Platform::Art::ArtKind::Shape}});
  ASSERT_EQ(HudShapes::Kept().size(), 1u);
  const auto seeded = HudShapes::RoundedRect(60, 40, 5, s);
  EXPECT_TRUE(seeded.image.rgba == marker->rgba);
  EXPECT_EQ(seeded.border, sliced.border) << "the slice border is not kept with the picture";

  HudShapes::Style hair = s;
  hair.fill.r = 0.5004f;
  for (const auto& other :
       {HudShapes::RoundedRect(60, 40, 5.004f, s).image, HudShapes::RoundedRect(60, 40, 5, hair).image})
    EXPECT_FALSE(other.rgba == marker->rgba);
  EXPECT_EQ(HudShapes::Kept().size(), 3u);
  HudShapes::ClearCache();
}

}  // namespace
}  // namespace UiTest
