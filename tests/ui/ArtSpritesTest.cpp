#include <gtest/gtest.h>

#include <memory>

#include "platform/art/ArtImage.h"
#include "platform/engine/Components.h"
#include "ui/ArtSprites.h"

namespace {

using namespace Tessel;

// A sprite of generated or cached art draws from the art's own pixels: a copy per texture doubled
// the memory that the pictures take.
TEST(ArtSpritesTest, ASpriteSharesTheArtsPixelsAndIsMadeOncePerScale) {
  auto pixels = std::make_shared<const Platform::PixelImage>(64, 32);
  const Platform::Art::ArtImage art{"ui/panel", pixels};
  const auto sprite = ArtSprites::Get(art, 100);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(&sprite->texture->Image(), pixels.get());
  EXPECT_EQ(sprite->texture->Width(), 64);
  EXPECT_EQ(ArtSprites::Get(art, 100), sprite);
  EXPECT_NE(ArtSprites::Get(art, 50), sprite);
  EXPECT_EQ(ArtSprites::Get(Platform::Art::ArtImage{}, 100), nullptr);
  ArtSprites::Clear();
}

}  // namespace
