#include <gtest/gtest.h>

#include <memory>

#include "core/Locator.h"
#include "scene/BoardLayout.h"
#include "scene/CameraAutoSize.h"
#include "scene/VisualHelper.h"
#include "ui/UIController.h"

namespace {

using GameCore::CameraAutoSize;
using Tessel::TilePos;
using Tessel::VisualHelper;

struct Layout {
  std::unique_ptr<CameraAutoSize> sizer = std::make_unique<CameraAutoSize>(nullptr);
  VisualHelper helper;

  Layout(float aspect, float edge, float gap, float offset) {
    sizer->Fit(aspect);
    helper.cameraAutoSize = sizer.get();
    helper.originalTileSize = {1.12f, 1.12f};
    helper.tilePaddingEdge = edge;
    helper.tilePaddingEachOther = gap;
    helper.tileOffsetY = offset;
    helper.Calculate();
  }
  static Layout Shipped(float aspect) {
    Layout l(aspect, 0, 0, 0);
    Tessel::GameScenes::BoardLayout::Configure(l.helper);
    l.helper.Calculate();
    return l;
  }
  float BoardLeft() const { return helper.TileStartPos().x; }
  float BoardRight() const { return helper.BoardPos(9, 0, 0).x + helper.TileSize().x / 2; }
  float BoardTop() const { return helper.BoardPos(0, 9, 0).y + helper.TileSize().y / 2; }
};

TEST(CameraAutoSizeTest, NarrowScreensSeeMoreHeightNeverLessWidth) {
  struct Case {
    float aspect, ortho, width, height;
  } cases[] = {
      {9.f / 16, 9.6f, 10.8f, 19.2f},
      {9.f / 19.5f, 11.7f, 10.8f, 23.4f},
      {3.f / 4, 9.6f, 14.4f, 19.2f},
  };
  Platform::Engine::Camera camera;
  for (const auto& c : cases) {
    CameraAutoSize sizer(&camera);
    sizer.Fit(c.aspect);
    EXPECT_NEAR(camera.orthoSize, c.ortho, 1e-3) << c.aspect;
    EXPECT_NEAR(sizer.Width(), c.width, 1e-3) << c.aspect;
    EXPECT_NEAR(sizer.Height(), c.height, 1e-3) << c.aspect;
    EXPECT_NEAR(sizer.Left(), -c.width / 2, 1e-3);
    EXPECT_NEAR(sizer.Top(), c.height / 2, 1e-3);
  }
}

TEST(CameraAutoSizeTest, RegistersInTheLocatorWhileItLives) {
  {
    CameraAutoSize sizer(nullptr);
    EXPECT_EQ(GameCore::Locator<CameraAutoSize>::Instance().get(), &sizer);
  }
  EXPECT_EQ(GameCore::Locator<CameraAutoSize>::Instance(), nullptr);
}

TEST(VisualHelperTest, WidthLimitedBoardStartsAtTheEdgeMarginHeightLimitedOneIsCentred) {
  Layout narrow(9.f / 16, 0.25f, 0.05f, 3.f);
  EXPECT_NEAR(narrow.BoardLeft(), narrow.sizer->Left() + 0.25f, 1e-4);
  EXPECT_NEAR(narrow.helper.TileStartPos().y, narrow.sizer->Bottom() + 3.f, 1e-4);
  EXPECT_NEAR(narrow.helper.TileSize().x, narrow.helper.TileScale() * 1.12f, 1e-5);

  Layout wide(3.f / 4, 0.25f, 0.05f, 3.f);
  EXPECT_GT(wide.BoardLeft() - wide.sizer->Left(), 0.5f);
  EXPECT_NEAR(wide.BoardLeft() - wide.sizer->Left(), wide.sizer->Right() - wide.BoardRight(), 1e-4);
}

TEST(VisualHelperTest, BoardPosIndexMapsCellsGapsAndOffBoardPoints) {
  Layout l(9.f / 16, 0.25f, 0.05f, 3.f);
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) {
      auto p = l.helper.BoardPos(c, r, 0);
      EXPECT_EQ(l.helper.BoardPosIndex({p.x, p.y}), TilePos(c, r));
    }
  const float step = l.helper.TileSize().x + 0.05f;
  auto centre = [&](int c, int r) { return l.helper.BoardPos(c, r, 0); };
  // The gap right of a tile belongs to it.
  EXPECT_EQ(l.helper.BoardPosIndex({centre(3, 3).x + l.helper.TileSize().x / 2 + 0.02f, centre(3, 3).y}),
            TilePos(3, 3));
  EXPECT_EQ(l.helper.BoardPosIndex({l.BoardLeft() - 0.01f, centre(0, 0).y}).col, -1);
  EXPECT_EQ(l.helper.BoardPosIndex({centre(0, 0).x, l.helper.TileStartPos().y - 0.01f}).row, -1);
  EXPECT_EQ(l.helper.BoardPosIndex({centre(9, 0).x + step, centre(9, 0).y}).col, 10);
  EXPECT_EQ(l.helper.BoardPosIndex({1e30f, 1e30f}).col, 1000);
}

// The shipped layout keeps the board clear of the display's bands on every screen from 9:21 to 3:4
// (a world unit is 100 canvas units on every screen).
TEST(VisualHelperTest, ShippedLayoutLeavesTheDisplayBandsFreeOnEveryAspect) {
  for (float aspect : {9.f / 21, 9.f / 19.5f, 9.f / 16, 2.f / 3, 3.f / 4}) {
    Layout l = Layout::Shipped(aspect);
    EXPECT_GE(l.BoardLeft(), l.sizer->Left()) << aspect;
    EXPECT_LE(l.BoardRight(), l.sizer->Right()) << aspect;
    EXPECT_LE(l.BoardTop(), l.sizer->Top() - Tessel::kHudTopHeight / 100) << aspect;
    EXPECT_GE(l.helper.TileStartPos().y,
              l.sizer->Bottom() + (Tessel::kHudBannerHeight + Tessel::kHudBottomHeight) / 100)
        << aspect;
  }
  // On the reference screen the board fills the width.
  Layout ref = Layout::Shipped(9.f / 16);
  EXPECT_NEAR(ref.BoardRight() - ref.BoardLeft(), ref.sizer->Width() - 0.5f, 1e-4);
}

// Taller screens than 9:16 centre the board between the top band and the powerup bar; at 9:16 and
// 3:4 the band is just the board's height, so the board stays where the bottom offset puts it.
TEST(VisualHelperTest, BoardIsCentredInTheBandOnTallScreens) {
  using L = Tessel::GameScenes::BoardLayout;
  for (float aspect : {9.f / 21, 9.f / 19.5f, 9.f / 16, 3.f / 4}) {
    Layout l = Layout::Shipped(aspect);
    const float below = l.helper.TileStartPos().y - (l.sizer->Bottom() + L::kOffsetY);
    const float above = l.sizer->Top() - L::kBandTop - l.BoardTop();
    EXPECT_NEAR(below, above, 1e-4) << aspect;
    EXPECT_LT(below, aspect < 0.55f ? 4.f : 0.2f) << aspect;
    // Touches follow the board wherever it is.
    auto p = l.helper.BoardPos(4, 7, 0);
    EXPECT_EQ(l.helper.BoardPosIndex({p.x, p.y}), TilePos(4, 7)) << aspect;
  }
  // Without a band the board keeps its bottom offset.
  Layout plain(9.f / 21, 0.25f, 0.05f, 3.f);
  EXPECT_NEAR(plain.helper.TileStartPos().y, plain.sizer->Bottom() + 3.f, 1e-4);
  // On 9:19.5 the empty strips above and below the board are under a tenth of the height each.
  Layout tall = Layout::Shipped(9.f / 19.5f);
  EXPECT_LT(tall.sizer->Top() - L::kBandTop - tall.BoardTop(), tall.sizer->Height() / 10);
}

}  // namespace
