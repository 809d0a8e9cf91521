#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "rules/GameSignals.h"
#include "scene/BoardLayout.h"
#include "scene/CameraAutoSize.h"
#include "scene/VisualHelper.h"
#include "support/LogCapture.h"
#include "ui/PowerupWidgetUI.h"
#include "ui/PresentationSignals.h"
#include "ui/ShopPopupUI.h"
#include "ui/UIController.h"

namespace UiTest {
namespace {

class HudTest : public UiFixture {
 protected:
  // Kept out of SetUp so that a test can load and fill a player record before the display is
  // built.
  UIController* Build() {
    ui = BuildHud(scene, HudArt{});
    return ui;
  }
  UIController* ui = nullptr;
};

TEST_F(HudTest, PowerupCellsByType) {
  Build();
  EXPECT_EQ(ui->GetPowerupCellUI(PowerupType::ChangeColor), ui->powerupChangeColor);
  EXPECT_EQ(ui->GetPowerupCellUI(PowerupType::Shuffle), ui->powerupShuffle);
  EXPECT_EQ(ui->GetPowerupCellUI(PowerupType::Rocket), ui->powerupRocket);
  EXPECT_EQ(ui->GetPowerupCellUI(PowerupType::Bomb), ui->powerupBomb);
  // None has no cell, so callers of this lookup have to expect null.
  EXPECT_EQ(ui->GetPowerupCellUI(PowerupType::None), nullptr);
  std::vector<PowerupCellUI*> cells{ui->powerupChangeColor, ui->powerupShuffle, ui->powerupRocket,
                                    ui->powerupBomb};
  for (auto* c : cells) ASSERT_NE(c, nullptr);
  // A set drops duplicate pointers, so a size of 4 proves that no two types share a cell.
  EXPECT_EQ(std::set<PowerupCellUI*>(cells.begin(), cells.end()).size(), 4u);
}

TEST_F(HudTest, EveryElementTheBoardHandlersUseExists) {
  Build();
  for (Eng::Component* c : std::vector<Eng::Component*>{
           ui->textScore, ui->textHighScore, ui->textStage, ui->textTarget, ui->textScoreDesc,
           ui->textIntroStage, ui->textIntroTarget, ui->textBonusScore, ui->textBonusRemainingTile,
           ui->bankrollUI, ui->imgCover, ui->rootCombo, ui->imgCombo, ui->imgHand, ui->imgStageClear,
           ui->buttonRandomGift, ui->buttonStageReward, ui->changeTileColorUI, ui->powerupDescriptionUI})
    ASSERT_NE(c, nullptr);
  ASSERT_NE(ui->stageClearPoint, nullptr);
  ASSERT_NE(ui->giftMarkerIn, nullptr);
  ASSERT_NE(ui->giftMarkerOut, nullptr);
  // Hidden until something shows them.
  for (Eng::Component* c : std::vector<Eng::Component*>{
           ui->imgCover, ui->rootCombo, ui->imgHand, ui->imgStageClear, ui->textIntroStage,
           ui->textBonusScore, ui->buttonRandomGift, ui->changeTileColorUI, ui->powerupDescriptionUI})
    EXPECT_FALSE(c->GetNode()->ActiveInHierarchy()) << c->GetNode()->Name();
  // An unseen cover that still took touches would block the buttons beneath it.
  EXPECT_FALSE(ui->imgCover->raycastTarget);
}

TEST_F(HudTest, CoverFadesToHalfAndHideKeepsItHalfVisibleThenRemovesIt) {
  Build();
  Eng::Image* cover = ui->imgCover;
  ui->ShowCover(0.5f);
  EXPECT_TRUE(cover->GetNode()->ActiveSelf());
  EXPECT_TRUE(cover->raycastTarget);
  // ShowCover resets the colour to transparent black in the call itself, before a frame has run.
  EXPECT_EQ(cover->color, (Platform::Color{0, 0, 0, 0}));
  Run(0.5f);
  EXPECT_FLOAT_EQ(cover->color.a, 0.5f);

  ui->HideCover(0.5f);
  // After 0.4 of the 0.5 seconds the cover is still at half opacity: hiding waits and then removes
  // it, with no fade out. The further 0.15 seconds go past the end.
  Run(0.4f);
  EXPECT_TRUE(cover->GetNode()->ActiveSelf());
  EXPECT_FLOAT_EQ(cover->color.a, 0.5f);
  Run(0.15f);
  EXPECT_FALSE(cover->GetNode()->ActiveSelf());
  EXPECT_FALSE(cover->raycastTarget);
}

TEST_F(HudTest, ShowingTheCoverWhileItHidesKeepsIt) {
  Build();
  ui->ShowCover(0.25f);
  Run(0.25f);
  ui->HideCover(0.5f);
  // The hide has 0.3 seconds left when the second show comes. Running a full second goes past that
  // moment, so a hide left pending would switch the cover off and fail the test.
  Run(0.2f);
  ui->ShowCover(0.25f);
  Run(1.f);
  EXPECT_TRUE(ui->imgCover->GetNode()->ActiveSelf());
  EXPECT_TRUE(ui->imgCover->raycastTarget);
}

// LoadPlayer is not called here, so the counters have no record to read and must fall back to
// zero.
TEST_F(HudTest, CountersShowZeroWithoutAPlayerRecord) {
  Build();
  Step();
  EXPECT_EQ(ui->textHighScore->GetText(), "0");
  Eng::Text* coins = ui->bankrollUI->GetNode()->Find("TextCoins")->GetComponent<Eng::Text>();
  EXPECT_EQ(coins->GetText(), "0");
}

TEST_F(HudTest, CountersFollowThePlayerRecordThroughTheirSignals) {
  UserData& user = LoadPlayer();
  user.coin = 25;
  user.highscore = 1234;
  Build();
  // The first Step fills the counters from the record although the test has fired no signal yet.
  Step();
  Eng::Text* coins = ui->bankrollUI->GetNode()->Find("TextCoins")->GetComponent<Eng::Text>();
  EXPECT_EQ(coins->GetText(), "25");
  EXPECT_EQ(ui->textHighScore->GetText(), "1234");

  user.coin = 40;
  user.highscore = 5000;
  GameCore::SignalHub::Fire(BankrollUpdatedSignal{});
  GameCore::SignalHub::Fire(HighScoreUpdatedSignal{});
  EXPECT_EQ(coins->GetText(), "25");  // delivered at the next dispatch, not at once
  Step();
  EXPECT_EQ(coins->GetText(), "40");
  EXPECT_EQ(ui->textHighScore->GetText(), "5000");

  // SetCoin changes the text at once, with no signal and no Step.
  ui->bankrollUI->SetCoin(7);
  EXPECT_EQ(coins->GetText(), "7");

  // Gone with the scene: later signals reach nobody.
  scene.DestroyAll();
  // There is no value left to compare: the test passes when delivery runs without touching the
  // destroyed components.
  GameCore::SignalHub::Fire(BankrollUpdatedSignal{});
  GameCore::SignalHub::Fire(HighScoreUpdatedSignal{});
  Step();
}

// BEST and the target bar follow the score label's one writer; "NEW BEST!" plays once, for a count.
TEST_F(HudTest, BestAndTargetBarFollowTheShownScore) {
  struct Case {
    const char* name;
    int best;
    int restored;  // shown outright first, as a resumed match is (-1: none)
    bool moment;   // whether counting on to 650 celebrates
  } cases[] = {
      {"a best to beat", 300, -1, true},
      {"a resumed match that holds the record", 500, 500, false},
      {"a first match, with no best yet", 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserData& user = LoadPlayer();
    user.highscore = c.best;
    int moments = 0;
    GameCore::SignalBinding counting(
        GameCore::SignalHandler<NewBestSignal>([&moments](const NewBestSignal&) { ++moments; }), false);
    Build();
    Step();
    ui->ShowTarget(800);
    EXPECT_EQ(ui->textTarget->GetText(), "800");
    EXPECT_EQ(ui->targetBar->Progress(), 0);
    if (c.restored >= 0) ui->ShowScore(c.restored, false);
    ui->ShowScore(200, true);
    EXPECT_EQ(ui->textScore->GetText(), "200");
    EXPECT_EQ(ui->textHighScore->GetText(), std::to_string(std::max(c.best, 200)));
    EXPECT_FLOAT_EQ(ui->targetBar->Progress(), 0.25f);
    // The record this count is heading for is the match's own: BEST waits for the count.
    ui->ExpectScore(650);
    user.highscore = std::max(c.best, 650);
    GameCore::SignalHub::Fire(HighScoreUpdatedSignal{});
    Step();
    EXPECT_EQ(ui->textHighScore->GetText(), std::to_string(std::max(c.best, 200)));
    for (int score : {400, 600, 650}) ui->ShowScore(score, true);
    EXPECT_EQ(ui->textHighScore->GetText(), "650");
    EXPECT_EQ(ui->textNewBest->GetNode()->ActiveSelf(), c.moment);
    ui->ShowScore(900, true);
    EXPECT_EQ(ui->targetBar->Progress(), 1) << "full, however far past";
    Step();
    EXPECT_EQ(moments, c.moment ? 1 : 0);
    Run(UIController::kNewBestSeconds + 0.1f);
    EXPECT_FALSE(ui->textNewBest->GetNode()->ActiveSelf());
    scene.DestroyAll();
  }
}

TEST_F(HudTest, PowerupWidgetFollowsAnyItemUpdate) {
  UserData& user = LoadPlayer();
  user.powerupQuantities[PowerupType::Bomb] = 2;
  Eng::Node* n = UiNode("Widget");
  Eng::Text* a = UiNode("A", n)->AddComponent<Eng::Text>();
  Eng::Text* b = UiNode("B", n)->AddComponent<Eng::Text>();
  // One widget can drive several texts, and both must show the same number.
  n->AddComponent<PowerupWidgetUI>(PowerupType::Bomb, std::vector<Eng::Text*>{a, b});
  Step();
  EXPECT_EQ(a->GetText(), "2");
  EXPECT_EQ(b->GetText(), "2");
  user.powerupQuantities[PowerupType::Bomb] = 5;
  // The signal names Rocket while the widget shows Bomb. The widget refreshes whichever type is
  // named, so the 5 must appear.
  GameCore::SignalHub::Fire(ItemUpdatedSignal(PowerupType::Rocket));
  Step();
  EXPECT_EQ(a->GetText(), "5");
  EXPECT_EQ(b->GetText(), "5");
}

TEST_F(HudTest, PopupOpenersWithoutTheirPopupsOnlyWarn) {
  Build();
  TestSupport::LogCapture log;
  ui->OpenShopUI(PowerupType::Rocket);
  ui->ShowShopIAP();
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 2);
  // No popup to close it again, so the cover must not come up.
  EXPECT_FALSE(ui->imgCover->GetNode()->ActiveSelf());
}

TEST_F(HudTest, ShopOpensOverTheCoverAndClosingItTakesTheCoverAway) {
  Build();
  Eng::Node* shopNode = UiNode("Shop", ui->popupRoot);
  ShopPopupUI::Parts parts;
  parts.shopConfigs = {ShopTypeConfig{PowerupType::Rocket, nullptr, "Rocket", "", {ShopItem{}}}};
  ui->shopPopupUI = shopNode->AddComponent<ShopPopupUI>(parts);
  // Starts hidden, so the ActiveSelf check below proves that opening the shop turned it on.
  shopNode->SetActive(false);

  ui->OpenShopUI(PowerupType::Rocket);
  EXPECT_TRUE(shopNode->ActiveSelf());
  EXPECT_TRUE(ui->imgCover->GetNode()->ActiveSelf());
  EXPECT_TRUE(ui->imgCover->raycastTarget);
  Run(0.5f);
  ui->shopPopupUI->OnClose();
  // The shop closes with an animation and the cover goes after a delay, so both are checked after
  // 0.6 seconds and not right after OnClose.
  Run(0.6f);
  EXPECT_FALSE(shopNode->ActiveSelf());
  EXPECT_FALSE(ui->imgCover->GetNode()->ActiveSelf());
}

// Canvas-space bounds of a node's rectangle (reference units, y up, origin bottom left).
struct Box {
  float x0, y0, x1, y1;
  // The comparisons are strict, so boxes that merely share an edge do not overlap: one ending at x
  // = 10 and one starting at x = 10 count as apart.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
// Maps two opposite corners of the local rectangle to canvas space and sorts them, so a mirrored
// node still gives x0 <= x1. Two corners are enough as long as the node is not rotated.
Box BoundsOf(Eng::Node* n) {
  Platform::Vector2 mn, mx;
  n->LocalRect(mn, mx);
  Eng::Affine m = n->WorldMatrix();
  Platform::Vector2 a = m.Apply(mn), b = m.Apply(mx);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Every screen shape from 9:21 to 3:4 keeps the bands apart and everything on screen.
TEST_F(HudTest, LaysOutWithoutOverlapFromNarrowToWideScreens) {
  struct Shape {
    float w, h;
  };
  for (Shape s :
       {Shape{900, 2100}, Shape{1080, 1920}, Shape{1080, 2340}, Shape{1200, 1600}, Shape{1536, 2048}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    Eng::Space::Mapping m;
    m.screenWidth = s.w;
    m.screenHeight = s.h;
    m.canvasScale = Eng::Canvas::ScaleFor(s.w, s.h);
    Eng::Space::Set(m);
    Eng::Scene local("Layout");
    UIController* hud = BuildHud(local, HudArt{});
    const float W = s.w / m.canvasScale, H = s.h / m.canvasScale;

    Eng::Node* top = hud->GetNode()->Find("Top");
    std::vector<Eng::Node*> topItems{hud->buttonMenu->GetNode(), hud->bankrollUI->GetNode(),
                                     top->Find("Panel"), hud->textScoreDesc->GetNode()};
    std::vector<Eng::Node*> cells;
    for (auto t : {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb})
      cells.push_back(hud->GetPowerupCellUI(t)->GetNode());
    std::vector<Eng::Node*> all = topItems;
    all.insert(all.end(), cells.begin(), cells.end());
    for (Eng::Node* n : all) {
      Box b = BoundsOf(n);
      EXPECT_GE(b.x0, 0) << n->Name();
      EXPECT_LE(b.x1, W) << n->Name();
      EXPECT_GE(b.y0, 0) << n->Name();
      EXPECT_LE(b.y1, H) << n->Name();
    }
    for (Eng::Node* n : topItems) EXPECT_GE(BoundsOf(n).y0, H - kHudTopHeight) << n->Name();
    for (Eng::Node* n : cells) {
      // Above the ad banner's strip, banner or not.
      EXPECT_GE(BoundsOf(n).y0, kHudBannerHeight) << n->Name();
      EXPECT_LE(BoundsOf(n).y1, kHudBannerHeight + kHudBottomHeight) << n->Name();
    }
    for (std::size_t i = 0; i < all.size(); ++i)
      for (std::size_t j = i + 1; j < all.size(); ++j)
        EXPECT_FALSE(BoundsOf(all[i]).Overlaps(BoundsOf(all[j])))
            << all[i]->Name() << " / " << all[j]->Name();
    // The three columns of the panel keep apart as well.
    Eng::Node* panel = top->Find("Panel");
    EXPECT_FALSE(BoundsOf(panel->Find("Stage")).Overlaps(BoundsOf(panel->Find("Score"))));
    EXPECT_FALSE(BoundsOf(panel->Find("Score")).Overlaps(BoundsOf(panel->Find("Best"))));
    // The panel lines up with the board, which a tablet's height keeps narrower than the screen.
    {
      GameCore::CameraAutoSize sizer(nullptr);
      sizer.Fit(s.w / s.h);
      VisualHelper board;
      board.cameraAutoSize = &sizer;
      GameScenes::BoardLayout::Configure(board);
      board.Calculate();
      // A world unit is 100 canvas units, and the camera looks at the middle of the canvas.
      const float left = board.TileStartPos().x * 100 + W / 2;
      const float right = (board.BoardPos(9, 0, 0).x + board.TileSize().x / 2) * 100 + W / 2;
      EXPECT_NEAR(BoundsOf(panel).x0, left, 30);
      EXPECT_NEAR(BoundsOf(panel).x1, right, 30);
    }
    // The chooser fits across the narrowest view.
    EXPECT_LE(BoundsOf(hud->changeTileColorUI->GetNode()).x1 - BoundsOf(hud->changeTileColorUI->GetNode()).x0,
              W);
    local.DestroyAll();
  }
}

}  // namespace
}  // namespace UiTest
