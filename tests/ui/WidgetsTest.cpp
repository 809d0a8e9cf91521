#include <gmock/gmock.h>

#include <vector>

#include "UiFixture.h"
#include "platform/tween/Shortcuts.h"
#include "support/LogCapture.h"
#include "ui/BasePopupUI.h"
#include "ui/ButtonBubbleAnimation.h"
#include "ui/ButtonPressedEventEmitter.h"
#include "ui/ChangeTileColorUI.h"
#include "ui/PowerupCellUI.h"
#include "ui/PowerupDescriptionUI.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace UiTest {
namespace {

using Platform::Vector3;

// Reads the node's own flag, not its parents', so a part can be checked whatever its ancestors do.
bool Shown(Eng::Component* c) { return c->GetNode()->ActiveSelf(); }

class WidgetsTest : public UiFixture {
 protected:
  // Builds a cell with every optional part present. There are two count labels, and both must show
  // the same number.
  PowerupCellUI* MakeCell() {
    Eng::Node* n = UiNode("Cell");
    PowerupCellUI::Parts p;
    p.canvas = n->AddComponent<Eng::Canvas>();
    p.button = n->AddComponent<Eng::Button>();
    p.imgIcon = UiNode("Icon", n)->AddComponent<Eng::Image>();
    p.imgLock = UiNode("Lock", n)->AddComponent<Eng::Image>();
    p.imgAdd = UiNode("Add", n)->AddComponent<Eng::Image>();
    p.textQuantities = {UiNode("Q1", n)->AddComponent<Eng::Text>(),
                        UiNode("Q2", n)->AddComponent<Eng::Text>()};
    return n->AddComponent<PowerupCellUI>(p);
  }
};

TEST_F(WidgetsTest, PowerupCellShowsLockAddBadgeOrCount) {
  struct Case {
    bool unlocked;
    int quantity;
    bool enabled, icon, lock, count, add;
  };
  // Locked wins over quantity: the second row has 5 in stock and still shows only the lock. An
  // unlocked cell with none left stays enabled and swaps the count for the add badge.
  const Case cases[] = {
      {false, 0, false, false, true, false, false},
      {false, 5, false, false, true, false, false},
      {true, 0, true, true, false, false, true},
      {true, 3, true, true, false, true, false},
  };
  PowerupCellUI* cell = MakeCell();
  const auto& p = cell->GetParts();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << " quantity " << c.quantity);
    cell->SetQuantity(c.unlocked, c.quantity);
    EXPECT_EQ(p.button->interactable, c.enabled);
    EXPECT_EQ(Shown(p.imgIcon), c.icon);
    EXPECT_EQ(Shown(p.imgLock), c.lock);
    EXPECT_EQ(Shown(p.imgAdd), c.add);
    for (auto* t : p.textQuantities) {
      EXPECT_EQ(Shown(t), c.count);
      if (c.count) {
        EXPECT_EQ(t->GetText(), std::to_string(c.quantity));
      }
    }
  }
}

TEST_F(WidgetsTest, SelectedPowerupCellDrawsAboveItsParent) {
  PowerupCellUI* cell = MakeCell();
  Eng::Canvas* canvas = cell->GetParts().canvas;
  cell->SetSelected(true);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingOrder, 1);
  // Deselecting must restore both values, or the cell would keep its raised order.
  cell->SetSelected(false);
  EXPECT_FALSE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingOrder, 0);
}

class DescriptionTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    rt = scene.CreateNode("Strip", CanvasRoot());
    auto& r = rt->Rect();
    // Anchored to the canvas top with its pivot on its own bottom edge, so at y = 0 the strip lies
    // wholly above the screen.
    r.anchorMin = r.anchorMax = {0.5f, 1};
    r.pivot = {0.5f, 0};
    r.sizeDelta = {1000, 200};
    rt->SetActive(false);
    icon = UiNode("Icon", rt)->AddComponent<Eng::Image>();
    text = UiNode("Text", rt)->AddComponent<Eng::Text>();
    rocketSprite = std::make_shared<Eng::Sprite>();
    // Only Rocket has a description, which leaves Bomb as the unknown type for the error test.
    strip = rt->AddComponent<PowerupDescriptionUI>(
        rt, icon, text, std::vector<PowerupDescription>{{PowerupType::Rocket, rocketSprite, "Rocket text"}});
  }
  Eng::Node* rt = nullptr;
  Eng::Image* icon = nullptr;
  Eng::Text* text = nullptr;
  Eng::SpritePtr rocketSprite;
  PowerupDescriptionUI* strip = nullptr;
};

TEST_F(DescriptionTest, SlidesDownBelowTheTopEdgeAndBackUp) {
  strip->Show(PowerupType::Rocket);
  EXPECT_TRUE(rt->ActiveSelf());
  EXPECT_EQ(icon->sprite, rocketSprite);
  EXPECT_EQ(text->GetText(), "Rocket text");
  Run(0.25f);
  // The bottom edge is now 250 below the top of the canvas. The strip is 200 high, so its upper
  // edge sits 50 below.
  EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, -250);

  strip->Hide();
  Run(0.1f);
  // Partway through the slide the node must stay active, since switching it off early would cut
  // the animation.
  EXPECT_TRUE(rt->ActiveSelf());
  Run(0.2f);
  EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, 0);
  EXPECT_FALSE(rt->ActiveSelf());
}

TEST_F(DescriptionTest, ShowingAgainWhileHidingKeepsTheStrip) {
  strip->Show(PowerupType::Rocket);
  Run(0.25f);
  strip->Hide();
  Run(0.1f);
  strip->Show(PowerupType::Rocket);
  // Long enough for the interrupted hide to have finished; had it survived, it would have switched
  // the strip off by now.
  Run(0.5f);
  EXPECT_TRUE(rt->ActiveSelf());
  EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, -250);
}

TEST_F(DescriptionTest, UnknownTypeLogsAndLeavesTheStripAlone) {
  TestSupport::LogCapture log;
  strip->Show(PowerupType::Bomb);
  EXPECT_EQ(log.Count(Platform::LogLevel::Error, "Something is wrong!"), 1);
  EXPECT_FALSE(rt->ActiveSelf());
  // The icon had no sprite before the call, so null shows that nothing was filled in before the
  // lookup failed.
  EXPECT_EQ(icon->sprite, nullptr);
  Run(0.3f);
  EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, 0);
}

// Five colours per theme, each picture a distinct image so the test can tell them apart.
Platform::Art::TileRendererConfig TwoThemes() {
  Platform::Art::TileRendererConfig config;
  for (const char* id : {"first", "second"}) {
    Platform::Art::TileThemeConfig theme;
    theme.id = id;
    for (int c = 0; c < 5; ++c) {
      Platform::Art::TileSpriteConfig colour;
      // Two variants per colour give 20 separate images in all, with ids such as second/3/0. The
      // tests expect the chooser to show variant 0.
      for (int v = 0; v < 2; ++v)
        colour.sprs.push_back({std::string(id) + "/" + std::to_string(c) + "/" + std::to_string(v),
                               std::make_shared<Platform::PixelImage>(2, 2)});
      theme.spriteConfigs.push_back(colour);
    }
    config.themeConfigs.push_back(theme);
  }
  return config;
}

class ChooserTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Eng::Node* rt = UiNode("Chooser");
    rt->Rect().sizeDelta = {880, 190};
    ChangeTileColorUI::Parts p;
    p.rt = rt;
    auto pointer = [&](const char* name, Platform::Vector2 anchor) {
      Eng::Node* n = UiNode(name, rt);
      n->Rect().anchorMin = n->Rect().anchorMax = anchor;
      return n->AddComponent<Eng::Image>();
    };
    // The up arrow sits on the top edge, for a chooser below its tile, and the down arrow on the
    // bottom edge, for one above.
    p.imgChangeUp = pointer("Up", {0.5f, 1});
    p.imgChange = pointer("Down", {0.5f, 0});
    p.imgHand = pointer("Hand", {0.5f, 1});
    p.imgHand->GetNode()->SetActive(false);
    for (int i = 0; i < 5; ++i) {
      Eng::Node* b = UiNode("B" + std::to_string(i), rt);
      // Five buttons 170 apart and centred on the panel: -340, -170, 0, 170 and 340.
      b->SetAnchoredPosition({-340.f + 170.f * i, 0});
      p.buttons[static_cast<std::size_t>(i)] = b->AddComponent<Eng::Button>();
      p.images[static_cast<std::size_t>(i)] = UiNode("I", b)->AddComponent<Eng::Image>();
    }
    // The chooser gets the address of the fixture's config, which therefore has to outlive it.
    // TearDown destroys the scene before the fixture's members go.
    p.config = &config;
    rt->SetActive(false);
    chooser = rt->AddComponent<ChangeTileColorUI>(p);
  }
  const ChangeTileColorUI::Parts& P() const { return chooser->GetParts(); }
  // One flag per button in colour order, so a whole row can be compared at once.
  std::vector<bool> Enabled() const {
    std::vector<bool> out;
    for (auto* b : P().buttons) out.push_back(b->interactable);
    return out;
  }

  Platform::Art::TileRendererConfig config = TwoThemes();
  ChangeTileColorUI* chooser = nullptr;
};

TEST_F(ChooserTest, OpensBelowATileOfTheUpperHalfWithTheTilesColourDisabled) {
  // The record must name the theme before Show; the pictures below are then expected from
  // themeConfigs[1].
  LoadPlayer().currentTileThemeId = "second";
  std::vector<int> picked;
  chooser->Show({2.5f, 3.f, 0}, 2, true, [&](int id) { picked.push_back(id); });

  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, true, true}));
  // With the pivot on the top edge, the panel hangs down from y = 3 - 0.7 = 2.3. It stays centred
  // at x = 0 although the tile is at 2.5.
  EXPECT_EQ(P().rt->Rect().pivot, (Platform::Vector2{0.5f, 1}));
  EXPECT_NEAR(P().rt->Position().x, 0, 1e-4);
  EXPECT_NEAR(P().rt->Position().y, 2.3f, 1e-4);
  EXPECT_TRUE(Shown(P().imgChangeUp));
  EXPECT_FALSE(Shown(P().imgChange));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(P().images[static_cast<std::size_t>(i)]->sprite,
              UiCommon::SpriteOf(config.themeConfigs[1].spriteConfigs[static_cast<std::size_t>(i)].sprs[0]));
  EXPECT_EQ(P().rt->LocalScale().x, 0);
  Run(0.25f);
  EXPECT_FLOAT_EQ(P().rt->LocalScale().x, 1);
  // Checked only at full scale: at scale 0 a child's world position collapses onto its parent, and
  // the arrow would read 0, not the tile's 2.5.
  EXPECT_NEAR(P().imgChangeUp->GetNode()->Position().x, 2.5f, 1e-4);

  // A pick reports the button's index and also closes the chooser, without a call to Hide.
  P().buttons[4]->onClick.Invoke();
  EXPECT_EQ(picked, std::vector<int>{4});
  Run(0.25f);
  EXPECT_FALSE(chooser->IsShowing());
}

TEST_F(ChooserTest, OpensAboveATileOfTheLowerHalf) {
  chooser->Show({-1.f, -4.f, 0}, 0, false, nullptr);
  Run(0.25f);
  EXPECT_EQ(P().rt->Rect().pivot, (Platform::Vector2{0.5f, 0}));
  // Above the tile the gap is smaller: the bottom edge rests at -4 + 0.3 = -3.7.
  EXPECT_NEAR(P().rt->Position().y, -3.7f, 1e-4);
  EXPECT_TRUE(Shown(P().imgChange));
  EXPECT_FALSE(Shown(P().imgChangeUp));
  EXPECT_NEAR(P().imgChange->GetNode()->Position().x, -1.f, 1e-4);
  // No theme chosen and no player record: the first theme.
  EXPECT_EQ(P().images[3]->sprite, UiCommon::SpriteOf(config.themeConfigs[0].spriteConfigs[3].sprs[0]));
}

TEST_F(ChooserTest, TutorialAllowsOneColourAndPointsTheHandAtIt) {
  Eng::Node* hand = P().imgHand->GetNode();
  // The colour passed here is the only one left on, the reverse of Show, where the colour passed
  // is the one switched off.
  chooser->ShowTutorial({0.f, -4.f, 0}, 0, false, nullptr);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false, false}));
  // The hand waits until the chooser has opened, since the buttons are still moving outwards while
  // it grows.
  EXPECT_FALSE(hand->ActiveSelf());
  Run(0.25f);
  ASSERT_TRUE(hand->ActiveSelf());
  EXPECT_NEAR(hand->Position().x, P().buttons[0]->GetNode()->Position().x, 1e-4);
  // Bounces half a unit down and back, for as long as the chooser shows.
  float lo = hand->Position().y, hi = lo;
  // 150 frames are 2.5 s, enough to see both ends of the bounce. The extremes are sampled once per
  // frame, hence the tolerance of 0.01 below.
  for (int i = 0; i < 150; ++i) {
    Step();
    lo = std::min(lo, hand->Position().y);
    hi = std::max(hi, hand->Position().y);
  }
  EXPECT_NEAR(hi - lo, 0.5f, 0.01f);
  // Still moving after that time, so the bounce repeats.
  EXPECT_TRUE(Platform::Tweening::Tweens::IsTweening(hand));

  chooser->Hide();
  // The hand goes at once and does not wait for the closing animation.
  EXPECT_FALSE(hand->ActiveSelf());
}

TEST_F(ChooserTest, ReopeningWhileItHidesKeepsItOpen) {
  chooser->Show({0.f, 3.f, 0}, 1, true, nullptr);
  Run(0.25f);
  chooser->Hide();
  Run(0.1f);
  chooser->Show({0.f, 3.f, 0}, 1, true, nullptr);
  Run(0.5f);
  EXPECT_TRUE(chooser->IsShowing());
  EXPECT_FLOAT_EQ(P().rt->LocalScale().x, 1);
  // The same height as a first opening at this tile, so the half finished hide left no trace in
  // the placement.
  EXPECT_NEAR(P().rt->Position().y, 2.3f, 1e-4);
}

class PopupTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Eng::Node* n = UiNode("Popup");
    cover = UiNode("Cover", n)->AddComponent<Eng::Image>();
    panel = UiNode("Panel", n);
    // Hidden before the popup component is added, so that Show is what makes it visible.
    n->SetActive(false);
    popup = n->AddComponent<BasePopupUI>(cover, panel);
  }
  Eng::Image* cover = nullptr;
  Eng::Node* panel = nullptr;
  BasePopupUI* popup = nullptr;
};

TEST_F(PopupTest, ShowFadesTheCoverAndOvershootsThePanel) {
  popup->Show();
  EXPECT_TRUE(popup->GetNode()->ActiveSelf());
  // The start values are set inside Show itself, before any frame, so the popup cannot flash at
  // full size first.
  EXPECT_EQ(cover->color, (Platform::Color{0, 0, 0, 0}));
  EXPECT_EQ(panel->LocalScale().x, 0);
  float peak = 0;
  // Stepped by hand for 32 frames, about 0.53 s, because the overshoot is only visible between the
  // start and the end.
  for (int i = 0; i < 32; ++i) {
    Step();
    peak = std::max(peak, panel->LocalScale().x);
  }
  EXPECT_GT(peak, 1.05f);
  EXPECT_FLOAT_EQ(panel->LocalScale().x, 1);
  EXPECT_FLOAT_EQ(cover->color.a, 0.7f);

  popup->Hide();
  Run(0.4f);
  // Run(0.4f) is 25 frames, about 0.42 s, and the popup must still be active; ten more frames take
  // it past the end of the fade.
  EXPECT_TRUE(popup->GetNode()->ActiveSelf());
  Run(0.15f);
  EXPECT_FALSE(popup->GetNode()->ActiveSelf());
  EXPECT_FLOAT_EQ(cover->color.a, 0);
}

TEST_F(PopupTest, ShownTwiceRestartsFromTransparentAndScaleZero) {
  popup->Show();
  Run(0.5f);
  // Showing an open popup plays the opening again, so both values drop back at once.
  popup->Show();
  EXPECT_EQ(cover->color.a, 0);
  EXPECT_EQ(panel->LocalScale().x, 0);
  Run(0.5f);
  EXPECT_FLOAT_EQ(cover->color.a, 0.7f);
}

TEST_F(WidgetsTest, BubbleShrinksWhilePressedAndSpringsBack) {
  Eng::Node* n = UiNode("Button");
  // A scale other than 1 shows that the shrink is relative: 1.2 * 0.9 = 1.08.
  n->SetLocalScale({1.2f, 1.2f, 1});
  auto* button = n->AddComponent<Eng::Button>();
  n->AddComponent<ButtonBubbleAnimation>();
  // Gives the new component one frame before the first press.
  Step();
  button->onPointerDown.Invoke();
  // Halfway through the shrink the scale is still above its target; the second step of 0.05 s
  // reaches it.
  Step(0.05f);
  EXPECT_GT(n->LocalScale().x, 1.08f);
  Step(0.05f);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1.08f);
  EXPECT_FLOAT_EQ(n->LocalScale().y, 1.08f);
  button->onPointerUp.Invoke();
  Step(0.1f);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1.2f);
}

TEST_F(WidgetsTest, ReleaseDuringThePressAnimationStopsIt) {
  Eng::Node* n = UiNode("Button");
  auto* button = n->AddComponent<Eng::Button>();
  n->AddComponent<ButtonBubbleAnimation>(0.5f);
  Step();
  button->onPointerDown.Invoke();
  Step(0.05f);
  // Released with the shrink only half done. A press tween left running would pull the scale away
  // from 1 during the wait below.
  button->onPointerUp.Invoke();
  Run(0.2f);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1);
}

TEST_F(WidgetsTest, EmitterFiresTheButtonNameOnClick) {
  std::vector<std::string> names;
  // Kept in a variable because Unbind needs the same handler at the end; its lambda refers to the
  // local names, which ends with this test.
  auto handler = GameCore::SignalHandler<ButtonPressedSignal>(
      [&](const ButtonPressedSignal& s) { names.push_back(s.buttonName); });
  GameCore::SignalHub::Bind(handler, false);
  Eng::Node* n = UiNode("Button");
  auto* button = n->AddComponent<Eng::Button>();
  n->AddComponent<ButtonPressedEventEmitter>("play");
  Step();
  button->onClick.Invoke();
  // The click only queues the signal, and handlers hear of it during the next frame.
  EXPECT_TRUE(names.empty());
  Step();
  EXPECT_EQ(names, std::vector<std::string>{"play"});
  GameCore::SignalHub::Unbind(handler);
}

}  // namespace
}  // namespace UiTest
