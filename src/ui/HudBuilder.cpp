#include <array>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"
#include "ui/HudShapes.h"
#include "ui/UIController.h"
#include "ui/UiLayout.h"

namespace Tessel {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;

namespace {

using namespace Palette;

void BuildTopBand(UiLayout& b, UIController* ui, Eng::Node* root) {
  Eng::Node* top = b.Rect("Top", root, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kHudTopHeight});

  // The band's contents keep the reference width, centred: on a tablet they line up with the
  // board instead of running out to the screen's sides. Only the gift buttons' way out stays at
  // the screen's edge, which must be off screen.
  constexpr float kWidth = Eng::Canvas::kReferenceWidth, kHalf = kWidth / 2;

  // Menu button, top left.
  Eng::Node* menu =
      b.Rect("ButtonMenu", top, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {88 - kHalf, -80}, {112, 112});
  HudShapes::Style ms;
  ms.fill = kBorder;
  ms.gloss = 0.35f;
  ms.dropShadow = 6;
  b.Image(menu, b.Sprite(HudShapes::RoundedRect(112, 112, 30, ms)), Color::White(), true);
  for (int i = 0; i < 3; ++i) {
    Eng::Node* bar = b.At("Bar" + std::to_string(i), menu, {0.5f, 0.5f}, {0, 22.f - 22.f * i}, {56, 11});
    b.Image(bar, b.Sprite(HudShapes::RoundedRect(56, 11, 5.5f, {})));
  }
  ui->buttonMenu = b.Button(menu, "menu");
  ui->buttonMenu->onClick.AddListener([ui] { ui->OnMainMenuPressed(); });

  // Coin counter, top right.
  Eng::Node* coins = b.Rect("Bankroll", top, {0.5f, 1}, {0.5f, 1}, {1, 0.5f}, {kHalf - 30, -80}, {300, 96});
  b.Image(coins, b.Panel(300, 96, 48));
  Eng::Node* coinIcon = b.At("Coin", coins, {0, 0.5f}, {52, 3}, {82, 82});
  b.Image(coinIcon, b.Art("coin"));
  Eng::Node* coinText = b.Rect("TextCoins", coins, {0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 3}, {-110, 0});
  Eng::Text* coinLabel = b.Label(coinText, 50, kInk, "0");
  ui->bankrollUI = coins->AddComponent<BankrollUI>(std::vector<Eng::Text*>{coinLabel});

  // Where the gift and chest buttons rest and where they fly in from.
  ui->giftMarkerIn = b.At("GiftMarkerIn", top, {0.5f, 1}, {kHalf - 420, -80}, {10, 10});
  ui->giftMarkerOut = b.At("GiftMarkerOut", top, {1, 1}, {160, -80}, {10, 10});

  // Stage, score with target, best score.
  Eng::Node* panel = b.Rect("Panel", top, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -140}, {kWidth - 40, 240});
  b.Image(panel, b.Panel(1040, 240, 56));
  auto column = [&](const char* name, float anchorX, float width) {
    return b.Rect(name, panel, {anchorX, 0}, {anchorX, 1}, {0.5f, 0.5f}, {0, 0}, {width, -12});
  };
  Eng::Node* stage = column("Stage", 0.16f, 260);
  b.Label(b.Rect("Caption", stage, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {0, 50}), 36, kInkSoft, "STAGE");
  ui->textStage =
      b.Label(b.Rect("TextStage", stage, {0, 1}, {1, 1}, {0.5f, 1}, {0, -78}, {0, 110}), 96, kInk, "1");
  ui->stageClearPoint = b.At("StageClearPoint", panel, {0.16f, 1}, {106, -128}, {10, 10});

  Eng::Node* score = column("Score", 0.5f, 440);
  b.Label(b.Rect("Caption", score, {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {0, 44}), 32, kInkSoft, "SCORE");
  ui->textScore =
      b.Label(b.Rect("TextScore", score, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {0, 100}), 86, kInk, "0");
  // The target: a bar under the score that fills as the running score counts.
  constexpr float kBarWidth = 380, kBarHeight = 70;
  Eng::Node* target =
      b.Rect("Target", score, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 4}, {kBarWidth, kBarHeight});
  HudShapes::Style ts;
  ts.fill = kLilac;
  ts.border = kBorder;
  ts.borderWidth = 3;
  b.Image(target, b.Sprite(HudShapes::RoundedRect(static_cast<int>(kBarWidth), static_cast<int>(kBarHeight),
                                                  kBarHeight / 2, ts)));
  TargetBarUI::Parts bar;
  bar.width = kBarWidth;
  bar.height = kBarHeight;
  auto cap = b.Sprite(HudShapes::Circle(static_cast<int>(kBarHeight), {}));
  bar.start = b.Image(b.Rect("FillStart", target, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {kBarHeight / 2, 0},
                             {kBarHeight, kBarHeight}),
                      cap);
  bar.body = b.Image(
      b.Rect("FillBody", target, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {kBarHeight / 2, 0}, {0, kBarHeight}),
      nullptr);
  bar.end = b.Image(b.Rect("FillEnd", target, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {kBarHeight / 2, 0},
                           {kBarHeight, kBarHeight}),
                    cap);
  ui->targetBar = target->AddComponent<TargetBarUI>(bar);
  b.Label(b.Rect("Caption", target, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {22, 0}, {0, 0}), 36, kInk, "TARGET");
  ui->textTarget =
      b.Label(b.Rect("TextTarget", target, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {-12, 0}, {0, 0}), 46, kInk, "0");

  Eng::Node* best = column("Best", 0.84f, 260);
  b.Label(b.Rect("Caption", best, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {0, 50}), 36, kInkSoft, "BEST");
  ui->textHighScore =
      b.Label(b.Rect("TextHighScore", best, {0, 1}, {1, 1}, {0.5f, 1}, {0, -92}, {0, 80}), 60, kPink, "0");
  // A ribbon across the panel's foot, under the best score.
  ui->textNewBest =
      b.Banner(b.At("TextNewBest", panel, {0.82f, 0}, {-20, 6}, {320, 76}), 50, "NEW BEST!", kPink);
  ui->textNewBest->color = kPaleGold;
  ui->textNewBest->GetNode()->SetLocalRotation(-5);
  ui->textNewBest->GetNode()->SetActive(false);

  // The score of the highlighted group, just under the panel.
  ui->textScoreDesc = b.Banner(
      b.Rect("TextScoreDesc", top, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -386}, {kWidth - 40, 50}), 44);

  // Gift and chest buttons wait off screen until a reward flies them in.
  auto giftButton = [&](const char* name, const char* art, const char* sound) {
    Eng::Node* n = b.Rect(name, top, {1, 1}, {1, 1}, {0.5f, 0.5f}, {160, -80}, {132, 132});
    b.Image(n, b.Art(art), Color::White(), true);
    Eng::Button* button = b.Button(n, sound);
    n->SetActive(false);
    return button;
  };
  ui->buttonRandomGift = giftButton("ButtonRandomGift", "gift_box", "random_gift");
  ui->buttonRandomGift->onClick.AddListener([ui] { ui->OnLevelupRewardPressed(); });
  ui->buttonStageReward = giftButton("ButtonStageReward", "chest_closed", "stage_reward");
  ui->buttonStageReward->onClick.AddListener([ui] { ui->OnChestRewardPressed(); });
}

// Builds one powerup button and gathers its pieces in Parts, which the cell component needs at
// construction. x is the centre of the cell, measured from the middle of the bar.
PowerupCellUI* BuildPowerupCell(UiLayout& b, Eng::Node* bar, const char* name, const char* icon, float x,
                                const char* sound) {
  constexpr float kSize = 196;
  Eng::Node* n = b.Rect(name, bar, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {x, 128}, {kSize, kSize});
  PowerupCellUI::Parts p;
  // The cell's own canvas lets its sorting differ from the rest of the bar.
  p.canvas = n->AddComponent<Eng::Canvas>();
  b.Image(n, b.Sprite(HudShapes::RoundedRect(196, 196, 46, HudShapes::ButtonFace())), Color::White(), true);
  p.button = b.Button(n, sound);
  p.imgIcon = b.Image(b.At("Icon", n, {0.5f, 0.5f}, {0, 4}, {132, 132}), b.Art(icon));
  p.imgLock = b.Image(b.At("Lock", n, {0.5f, 0.5f}, {0, 4}, {110, 110}), b.Art("lock"));
  p.imgAdd = b.Image(b.At("Add", n, {1, 1}, {-18, -18}, {72, 72}), b.Art("add_badge"));
  HudShapes::Style badge;
  badge.fill = kPink;
  badge.border = Color::White();
  badge.borderWidth = 5;
  // The count has the same corner and size as the add badge and comes later, so it covers the
  // badge when both are active.
  Eng::Node* count = b.At("Quantity", n, {1, 1}, {-18, -18}, {72, 72});
  b.Image(count, b.Sprite(HudShapes::Circle(72, badge)));
  Eng::Text* countText = b.Label(count, 38, Color::White());
  p.textQuantities = {countText};
  auto* cell = n->AddComponent<PowerupCellUI>(p);
  cell->SetQuantity(false, 0);
  return cell;
}

void BuildBottomBand(UiLayout& b, UIController* ui, Eng::Node* root) {
  // Raised by kHudBannerHeight, which leaves a strip of that height free under the bar.
  Eng::Node* bar =
      b.Rect("PowerupBar", root, {0, 0}, {1, 0}, {0.5f, 0}, {0, kHudBannerHeight}, {0, kHudBottomHeight});
  HudShapes::Style s;
  s.fill = {1, 1, 1, 0.35f};
  // The shelf is 236 high; the cells reach from 30 to 226 above the bar's bottom, so they stay 10
  // below its upper edge.
  b.Image(b.Rect("Shelf", bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 236}),
          b.Sprite(HudShapes::RoundedRect(1080, 236, 60, s)));
  ui->powerupChangeColor =
      BuildPowerupCell(b, bar, "PowerupChangeColor", "powerup_change_color", -384, "powerup_change_color");
  // The four centres are 256 apart, which leaves 60 between cells 196 wide; the outer cells end
  // 482 from the middle, within the 540 of half a 1080 wide display.
  ui->powerupShuffle = BuildPowerupCell(b, bar, "PowerupShuffle", "powerup_shuffle", -128, "powerup_shuffle");
  ui->powerupRocket = BuildPowerupCell(b, bar, "PowerupRocket", "powerup_rocket", 128, "powerup_rocket");
  ui->powerupBomb = BuildPowerupCell(b, bar, "PowerupBomb", "powerup_bomb", 384, "powerup_bomb");
}

// Elements that the board handlers animate; all hidden until then.
void BuildMiddle(UiLayout& b, UIController* ui, Eng::Node* root) {
  // Stars over the words, the whole caption tilted a little.
  Eng::Node* combo = b.At("RootCombo", root, {0.5f, 0.5f}, {0, 280}, {760, 330});
  combo->SetLocalRotation(6);
  ui->rootCombo = combo->AddComponent<Eng::CanvasGroup>();
  ui->rootCombo->blocksRaycasts = false;
  ui->imgCombo =
      b.Image(b.Rect("ImgCombo", combo, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {600, 200}), nullptr);
  ui->textCombo =
      b.Banner(b.Rect("TextCombo", combo, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 160}), 124, {}, kOrangeDark);
  ui->textCombo->color = kPaleGold;
  combo->SetActive(false);

  ui->textIntroStage = b.Banner(b.At("TextIntroStage", root, {0.5f, 0.5f}, {0, 110}, {1000, 170}), 140);
  ui->textIntroStage->GetNode()->SetActive(false);
  ui->textIntroTarget = b.Banner(b.At("TextIntroTarget", root, {0.5f, 0.5f}, {0, -40}, {1000, 90}), 62);
  ui->textIntroTarget->color = kPaleGold;
  ui->textIntroTarget->GetNode()->SetActive(false);

  ui->textBonusRemainingTile =
      b.Banner(b.At("TextBonusRemainingTile", root, {0.5f, 0.5f}, {0, 170}, {1000, 90}), 60);
  ui->textBonusRemainingTile->GetNode()->SetActive(false);
  ui->textBonusScore = b.Banner(b.At("TextBonusScore", root, {0.5f, 0.5f}, {0, 0}, {1000, 140}), 110);
  ui->textBonusScore->color = kGold;
  ui->textBonusScore->GetNode()->SetActive(false);
  ui->bonusScorePoint = b.At("BonusScorePoint", root, {0.5f, 1}, {0, -kHudTopHeight - 90}, {10, 10});
  // A dark pill keeps the hint readable over the tiles of the lowest row.
  constexpr int kSkipW = 360, kSkipH = 84;
  ui->tapToSkip = b.At("TapToSkip", root, {0.5f, 0}, {0, kHudBannerHeight + kHudBottomHeight + 70},
                       {static_cast<float>(kSkipW), static_cast<float>(kSkipH)});
  HudShapes::Style pill;
  pill.fill = {0.12f, 0.08f, 0.25f, 0.6f};
  b.Image(ui->tapToSkip, b.Sprite(HudShapes::RoundedRect(kSkipW, kSkipH, kSkipH / 2.f, pill)));
  b.Label(b.Fill("Text", ui->tapToSkip), 44, Platform::Color::White(), "Tap to skip");
  ui->tapToSkip->SetActive(false);

  ui->imgStageClear =
      b.Image(b.At("ImgStageClear", root, {0.5f, 0.5f}, {0, 0}, {400, 400}), b.Art("stage_clear"));
  ui->textStageClear = b.Banner(b.Rect("TextStageClear", ui->imgStageClear->GetNode(), {0, 0}, {1, 0},
                                       {0.5f, 0.5f}, {0, 40}, {200, 110}),
                                84, "CLEARED!", kOrangeDark);
  ui->textStageClear->GetNode()->SetLocalRotation(-6);
  ui->imgStageClear->GetNode()->SetActive(false);
}

ChangeTileColorUI* BuildChooser(UiLayout& b, Eng::Node* root, const HudArt& art) {
  constexpr float kButton = 140, kGap = 24;
  // Five buttons and a gap on each side of every button: 5 * 140 + 6 * 24 = 844. The height is 140
  // + 2 * 24 = 188.
  constexpr float kWidth = ChangeTileColorUI::kColors * kButton + (ChangeTileColorUI::kColors + 1) * kGap;
  constexpr float kHeight = kButton + 2 * kGap;
  ChangeTileColorUI::Parts p;
  p.rt = b.At("ChangeTileColor", root, {0.5f, 0.5f}, {0, 0}, {kWidth, kHeight});
  b.Image(p.rt, b.Panel(static_cast<int>(kWidth), static_cast<int>(kHeight), 44), Color::White(), true);
  // The pointers sink 2 and 4 into the row, so 60 of this one and 30 of the lower one stick out.
  // The gaps used by ChangeTileColorUI::Open have to leave room for them.
  p.imgChangeUp = b.Image(b.Rect("PointerUp", p.rt, {0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {0, -2}, {76, 62}),
                          b.Sprite(HudShapes::Pointer(76, 62, true, kBorder)));
  p.imgChange = b.Image(b.Rect("PointerDown", p.rt, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, 4}, {64, 34}),
                        b.Sprite(HudShapes::Pointer(64, 34, false, kBorder)));
  HudShapes::Style s;
  s.fill = {0.95f, 0.93f, 1.f, 1};
  auto slot = b.Sprite(HudShapes::RoundedRect(static_cast<int>(kButton), static_cast<int>(kButton), 30, s));
  for (int i = 0; i < ChangeTileColorUI::kColors; ++i) {
    // The first centre is -422 + 24 + 70 = -328 and the step is 164, so the middle button lands on
    // 0.
    float x = -kWidth / 2 + kGap + kButton / 2 + i * (kButton + kGap);
    Eng::Node* n = b.At("Color" + std::to_string(i), p.rt, {0.5f, 0.5f}, {x, 0}, {kButton, kButton});
    b.Image(n, slot, Color::White(), true);
    p.buttons[static_cast<std::size_t>(i)] = b.Button(n, "change_color_" + std::to_string(i));
    p.images[static_cast<std::size_t>(i)] =
        b.Image(b.At("Image", n, {0.5f, 0.5f}, {0, 0}, {112, 112}), nullptr);
  }
  // ShowTutorial changes the x of this node but keeps its height, so the 40 above the row is set
  // here.
  p.imgHand =
      b.Image(b.Rect("Hand", p.rt, {0.5f, 1}, {0.5f, 1}, {0.3f, 0.1f}, {0, 40}, {120, 120}), b.Art("hand"));
  p.imgHand->GetNode()->SetActive(false);
  p.config = art.tiles;
  auto* chooser = p.rt->AddComponent<ChangeTileColorUI>(p);
  // The tutorial opens the chooser without choosing pictures: start with the player's theme.
  chooser->RefreshImages();
  p.rt->SetActive(false);
  return chooser;
}

// Builds the strip that explains a powerup. Its bottom edge lies on the top edge of the display,
// so activating it is not enough: it has to be moved down to be seen.
PowerupDescriptionUI* BuildDescription(UiLayout& b, Eng::Node* root) {
  constexpr float kHeight = 200;
  Eng::Node* rt =
      b.Rect("PowerupDescription", root, {0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {1000, kHeight});
  b.Image(rt, b.Panel(1000, static_cast<int>(kHeight), 50), Color::White(), true);
  Eng::Image* icon = b.Image(b.At("Icon", rt, {0, 0.5f}, {110, 0}, {140, 140}), nullptr);
  // The text is 740 wide and centred at 600, so it runs from 230 to 970, 50 clear of the icon that
  // ends at 180.
  Eng::Text* text =
      b.Label(b.Rect("Text", rt, {0, 0}, {1, 1}, {0.5f, 0.5f}, {100, 0}, {-260, -40}), 40, kInk);
  text->align = Eng::TextAlign::Left;
  text->wrap = true;
  // The art names are the ones given to BuildPowerupCell, so the strip and the button show the
  // same picture.
  auto desc = [&](PowerupType type, const char* art, const char* line) {
    return PowerupDescription{type, b.Art(art), line};
  };
  auto* ui = rt->AddComponent<PowerupDescriptionUI>(
      rt, icon, text,
      std::vector<PowerupDescription>{
          desc(PowerupType::ChangeColor, "powerup_change_color",
               "Paint a tile: tap it, then pick its new colour."),
          desc(PowerupType::Shuffle, "powerup_shuffle", "Shuffle: tap the board to mix all the tiles."),
          desc(PowerupType::Rocket, "powerup_rocket", "Rocket: tap a tile to clear its whole column."),
          desc(PowerupType::Bomb, "powerup_bomb", "Bomb: tap a tile to blow up the 3 x 3 square around it."),
      });
  rt->SetActive(false);
  return ui;
}

}  // namespace

UIController* BuildHud(Eng::Scene& scene, const HudArt& art) {
  UiLayout b(scene, art, kDisplayLook);
  Eng::Node* root = b.RootCanvas("HUD");
  // Added before the parts, so that the builders can fill its fields and their listeners can
  // capture it.
  auto* ui = root->AddComponent<UIController>();

  BuildTopBand(b, ui, root);
  BuildBottomBand(b, ui, root);
  BuildMiddle(b, ui, root);

  // The cover dims everything above; what must stay bright while it shows comes after it.
  Eng::Node* cover = b.Fill("ImgCover", root);
  // Starts clear as well as inactive: both the colour and the node must change before it dims
  // anything.
  ui->imgCover = b.Image(cover, b.Art("cover"), Color::Clear(), false);
  cover->SetActive(false);

  ui->powerupDescriptionUI = BuildDescription(b, root);
  ui->changeTileColorUI = BuildChooser(b, root, art);

  Eng::Node* hand = b.Rect("ImgHand", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.3f, 0.1f}, {0, 0}, {140, 140});
  auto* handCanvas = hand->AddComponent<Eng::Canvas>();
  // Sorting on its own, the hand does not depend on its place among the siblings.
  handCanvas->overrideSorting = true;
  handCanvas->sortingOrder = 2;
  ui->imgHand = b.Image(hand, b.Art("hand"));
  hand->SetActive(false);

  // Popups draw above everything else of the display, the selected powerup buttons included.
  ui->popupRoot = b.Fill("Popups", root);
  auto* popupCanvas = ui->popupRoot->AddComponent<Eng::Canvas>();
  popupCanvas->overrideSorting = true;
  // Being the last sibling does not lift the popups over canvases that override sorting, so this
  // has to exceed the hand's 2 and whatever order a powerup cell is given.
  popupCanvas->sortingOrder = 20;
  return ui;
}

}  // namespace Tessel
