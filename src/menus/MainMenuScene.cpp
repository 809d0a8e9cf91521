#include "menus/MainMenuScene.h"

#include "menus/NewGameConfirmPopupUI.h"
#include "menus/RecordPopupUI.h"
#include "menus/SpinPopupLayout.h"
#include "menus/SpinWheelArt.h"
#include "platform/engine/Space.h"
#include "ui/BankrollUI.h"
#include "ui/QuestionPopupUI.h"
#include "ui/RewardPopupsLayout.h"
#include "ui/SettingsLayout.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/UIController.h"
#include "ui/UiLayout.h"
#include "ui/WelcomeGiftPopupUI.h"

namespace Tessel::MainMenuScene {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;
using namespace Palette;

namespace {

// Rows laid out in the records popup. RecordPopupUI fills them from the top and blanks those left
// over, so a sixth record has no row to appear in.
constexpr int kRecordRows = 5;
constexpr float kIconButtonSize = 160;
constexpr int kIconSize = 104;
// Shared by the face and the rim of the small wheel so that their segments line up; the wheel that
// opens is built from spinItems instead.
constexpr int kIconWheelSegments = 8;
// The bottom round buttons and their captions stand clear above the ad banner's strip.
constexpr float kIconButtonY = kHudBannerHeight + 14 + 60 + 6 + kIconButtonSize / 2;

// A round button with a picture and a caption under it.
Eng::Button* IconButton(UiLayout& l, Eng::Node* parent, const char* name, Vector2 anchor, Vector2 pos,
                        Eng::SpritePtr picture, const char* caption, const char* sound) {
  Eng::Node* n = l.At(name, parent, anchor, pos, {kIconButtonSize, kIconButtonSize});
  l.Image(n, l.Sprite(HudShapes::Circle(static_cast<int>(kIconButtonSize), HudShapes::ButtonFace())),
          Color::White(), true);
  Eng::Button* b = l.Button(n, sound);
  if (picture) l.Image(l.At("Icon", n, {0.5f, 0.5f}, {0, 0}, {kIconSize, kIconSize}), std::move(picture));
  // Hangs 6 units under the button and is 60 tall, the 60 and 6 counted in kIconButtonY; a change
  // here must be made there too.
  l.Banner(l.Rect("Caption", n, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, -6}, {260, 60}), 40, caption);
  return b;
}

Eng::SpritePtr Gear(UiLayout& l) {
  HudShapes::Style s;
  s.fill = kBorder;
  return l.Sprite(HudShapes::Gear(kIconSize, 8, s));
}

NewGameConfirmPopupUI* BuildConfirm(UiLayout& l, Eng::Node* root) {
  Eng::Node* node = l.Fill("NewGameConfirmPopup", root);
  Eng::Image* cover = l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 40}, {860, 640});
  l.Image(panel, l.Panel(860, 640, 70), Color::White(), true);
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-120, 110}), 72, "NEW GAME?",
           kBorder);
  Eng::Text* info = l.Label(l.Rect("Info", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -190}, {-120, 150}), 46,
                            kInk, "Your saved match will be lost.", false);
  info->wrap = true;
  // Centres 190 to each side of the middle with a width of 330 leave 50 units between the two
  // buttons.
  Eng::Node* yes = l.Rect("ButtonYes", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-190, 130}, {330, 150});
  Eng::Button* buttonYes = l.CaptionButton(yes, "confirm_yes", kRed, {0.5f, 0.1f, 0.15f, 1}, "Yes", 70);
  Eng::Node* no = l.Rect("ButtonNo", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {190, 130}, {330, 150});
  Eng::Button* buttonNo = l.CaptionButton(no, "confirm_no", kGreen, kGreenDark, "No", 70);
  auto* popup = node->AddComponent<NewGameConfirmPopupUI>(cover, panel, buttonYes, buttonNo);
  // Starts inactive, so the menu opens without it; the component is already in place for the first
  // Show.
  node->SetActive(false);
  return popup;
}

RecordPopupUI* BuildRecords(UiLayout& l, Eng::Node* root, MainMenuController::SceneLoader loadScene) {
  Eng::Node* node = l.Fill("RecordPopup", root);
  Eng::Image* cover = l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
  constexpr float kRowH = 170, kGap = 24;
  const float h = 260 + kRecordRows * (kRowH + kGap) + 40;
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 40}, {960, h});
  l.Image(panel, l.Panel(960, static_cast<int>(h), 70), Color::White(), true);
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-240, 120}), 80, "MY RECORDS",
           kBorder);
  HudShapes::Style rs;
  rs.fill = kLilac;
  auto rowSprite = l.Sprite(HudShapes::RoundedRect(860, static_cast<int>(kRowH), 50, rs));
  HudShapes::Style ls;
  ls.fill = kBorder;
  ls.border = Color::White();
  ls.borderWidth = 5;
  auto levelSprite = l.Sprite(HudShapes::RoundedRect(240, 110, 40, ls));
  std::vector<RecordItemUI*> items;
  for (int i = 0; i < kRecordRows; ++i) {
    const float y = -220.f - static_cast<float>(i) * (kRowH + kGap);
    Eng::Node* row =
        l.Rect("Record" + std::to_string(i), panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {860, kRowH});
    l.Image(row, rowSprite);
    RecordItemUI::Parts p;
    // Pill, score and button side by side with a gap between them: a long score shrinks into its
    // own place rather than running under the button.
    Eng::Node* level = l.At("ImgLevelBG", row, {0, 0.5f}, {145, 0}, {240, 110});
    p.imgLevelBG = l.Image(level, levelSprite);
    p.textLevels = {l.Banner(l.Inset("Text", level, kTextMargin / 2), 46, "", kInk)};
    p.textScores = {l.Label(l.Rect("Score", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-560, 0}), 56, kInk)};
    Eng::Node* cont = l.Rect("ButtonContinue", row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {250, 120});
    p.buttonContinue = l.CaptionButton(cont, "record_continue", kGreen, kGreenDark, "Play", 54);
    Eng::Node* price = l.Rect("ButtonPrice", row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {250, 120});
    Eng::Text* priceText = nullptr;
    p.buttonPrice = l.CaptionButton(price, "record_restart", kOrange, kOrangeDark, "", 54, &priceText);
    priceText->GetNode()->Rect().anchoredPosition = {30, 0};
    l.Image(l.At("Coin", price, {0, 0.5f}, {60, 0}, {70, 70}), l.Art("coin"));
    p.textPrices = {priceText};
    items.push_back(row->AddComponent<RecordItemUI>(p));
  }
  Eng::Button* close = l.CloseButton(panel, {-30, -30});
  auto* popup =
      node->AddComponent<RecordPopupUI>(cover, panel, std::move(items), std::move(loadScene), close);
  node->SetActive(false);
  return popup;
}

}  // namespace

MainMenuController* Build(Eng::Scene& scene, const HudArt& art, std::shared_ptr<LevelConfig> levelConfig,
                          MainMenuController::SceneLoader loadScene, std::vector<SpinItemConfig> spinItems,
                          std::shared_ptr<Platform::IRandom> spinRandom) {
  UiLayout l(scene, art, kDisplayLook);
  Eng::Node* root = l.RootCanvas("MainMenuCanvas");
  MainMenuController::Parts p;
  p.levelConfig = levelConfig;
  p.loadScene = loadScene;
  Eng::Node* menu = l.Fill("Menu", root);
  p.mainMenuCanvasGroup = menu->AddComponent<Eng::CanvasGroup>();

  // Top: settings at the left, coins at the right.
  p.buttonSetting = IconButton(l, menu, "ButtonSetting", {0, 1}, {120, -120}, Gear(l), "Settings", "setting");
  Eng::Node* coins = l.Rect("Bankroll", menu, {1, 1}, {1, 1}, {1, 0.5f}, {-30, -110}, {300, 96});
  l.Image(coins, l.Panel(300, 96, 48));
  Eng::Image* coinIcon = l.Image(l.At("Coin", coins, {0, 0.5f}, {52, 3}, {82, 82}), l.Art("coin"));
  Eng::Text* coinLabel =
      l.Label(l.Rect("TextCoins", coins, {0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 3}, {-110, 0}), 50, kInk, "0");
  coins->AddComponent<BankrollUI>(std::vector<Eng::Text*>{coinLabel});

  Eng::Text* title = l.Banner(l.At("Title", menu, {0.5f, 1}, {0, -360}, {1000, 220}), 170, "Tessel", kBorder);
  title->outlineWidth = 12;

  // The best score and the daily board side by side under the title.
  constexpr float kTopPanelW = 470, kTopPanelH = 190, kTopPanelY = -585, kTopPanelX = 255;
  Eng::Node* best = l.At("HighScore", menu, {0.5f, 1}, {-kTopPanelX, kTopPanelY}, {kTopPanelW, kTopPanelH});
  l.Image(best, l.Panel(static_cast<int>(kTopPanelW), static_cast<int>(kTopPanelH), 60));
  l.Label(l.Rect("Caption", best, {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {-kTextMargin, 50}), 38, kInkSoft,
          "BEST SCORE");
  p.textHighScore =
      l.Label(l.Rect("Text", best, {0, 0}, {1, 1}, {0.5f, 0}, {0, 18}, {-kTextMargin, -80}), 80, kPink, "0");

  Eng::Node* daily = l.At("ButtonDaily", menu, {0.5f, 1}, {kTopPanelX, kTopPanelY}, {kTopPanelW, kTopPanelH});
  l.Image(daily, l.Panel(static_cast<int>(kTopPanelW), static_cast<int>(kTopPanelH), 60, kGreenDark),
          Color::White(), true);
  p.buttonDaily = l.Button(daily, "daily");
  // Three lines in the panel's height: each keeps clear of the rim.
  l.Banner(l.Rect("Caption", daily, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-kTextMargin, 58}), 52, "Daily",
           kGreenDark);
  p.textDailyBest =
      l.Label(l.Rect("TextBest", daily, {0, 0}, {1, 1}, {0.5f, 0}, {0, 66}, {-kTextMargin, -142}), 42, kPink,
              "New board!");
  p.textDailyStreak =
      l.Label(l.Rect("TextStreak", daily, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-kTextMargin, 40}), 32, kInk,
              "", false);

  // The next chest: its stage while it is ahead, an invitation once it can be opened.
  Eng::Node* chest = l.At("Chest", menu, {0.5f, 0.5f}, {0, 150}, {880, 250});
  l.Image(chest, l.Panel(880, 250, 70, kGold));
  Eng::Node* chestButton = l.At("ButtonChest", chest, {0, 0.5f}, {150, 10}, {220, 220});
  l.Image(chestButton, l.Art("chest_closed"), Color::White(), true);
  p.buttonChest = l.Button(chestButton, "chest");
  // The captions take the panel right of the chest, less a margin at its rim.
  constexpr float kCaptionX = 130, kCaptionW = -260 - 2 * kTextMargin;
  p.textRewardLevels = {
      l.Banner(l.Rect("TextLevel", chest, {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {kCaptionX, -10}, {kCaptionW, 0}),
               76, "", kOrangeDark)};
  p.textRewardCompletes = {
      l.Label(l.Rect("TextComplete", chest, {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {kCaptionX, 10}, {kCaptionW, 0}),
              42, kInk, "Reach it to win a chest", false)};
  p.textRewardOpens = {
      l.Banner(l.Rect("TextOpen", chest, {0, 0}, {1, 1}, {0.5f, 0.5f}, {kCaptionX, 0}, {kCaptionW, 0}), 70,
               "Open your chest!", kOrangeDark)};

  auto bigButton = [&](const char* name, float y, Color fill, Color rim, const char* text,
                       const char* sound) {
    Eng::Node* n = l.At(name, menu, {0.5f, 0.5f}, {0, y}, {680, 170});
    return l.CaptionButton(n, sound, fill, rim, text, 80);
  };
  p.buttonNewGame = bigButton("ButtonNewGame", -100, kGreen, kGreenDark, "New Game", "new_game");
  p.buttonContinue = bigButton("ButtonContinue", -285, kOrange, kOrangeDark, "Continue", "continue");
  p.buttonMyRecord = bigButton("ButtonMyRecord", -470, kBorder, kInk, "My Records", "my_record");

  p.buttonShop =
      IconButton(l, menu, "ButtonShop", {0.5f, 0}, {-260, kIconButtonY}, l.Art("coin"), "Coins", "shop");
  p.buttonSpin = IconButton(l, menu, "ButtonSpin", {0.5f, 0}, {260, kIconButtonY},
                            l.Sprite(SpinWheelArt::Face(kIconSize, kIconWheelSegments)), "Spin", "spin");
  // The prize wheel in small: its face under its rim and cap.
  Eng::Node* wheel = p.buttonSpin->GetNode()->Find("Icon");
  l.Image(l.Fill("Rim", wheel), l.Sprite(SpinWheelArt::Rim(kIconSize, kIconWheelSegments)));
  l.Image(l.At("Hub", wheel, {0.5f, 0.5f}, {0, 0}, {30, 30}), l.Sprite(SpinWheelArt::Hub(30)));

  // Popups and the notice draw above the menu.
  Eng::Node* popups = l.Fill("Popups", root);
  auto* popupCanvas = popups->AddComponent<Eng::Canvas>();
  popupCanvas->overrideSorting = true;
  popupCanvas->sortingOrder = 20;
  UiLayout pl(scene, art, kPopupLook);
  p.newGameConfirmPopupUI = BuildConfirm(pl, popups);
  p.recordPopupUI = BuildRecords(pl, popups, loadScene);
  p.stageRewardPopupUI = RewardPopupsLayout::BuildStageReward(pl, popups);
  p.welcomeGiftPopupUI = RewardPopupsLayout::BuildWelcomeGift(pl, popups, coinIcon);
  // Settings, the wheel and the store are made when they are first wanted.
  p.popupRoot = popups;
  p.settingPopupUI.Defer(pl.Fill("SettingPopupSlot", popups), [&scene, art](Eng::Node* slot) {
    return SettingsLayout::BuildSettings(scene, slot, art, false);
  });
  p.shopIAPPopupUIPrefab = ShopIAPPopupUI::Template(scene, art);
  p.spinPopupUI.Defer(pl.Fill("SpinPopupSlot", popups),
                      [&scene, art, items = std::move(spinItems), spinRandom](Eng::Node* slot) {
                        UiLayout wl(scene, art, kDisplayLook);
                        return SpinPopupLayout::Build(wl, slot, items, spinRandom);
                      });
  p.questionPopupUI.Defer(pl.Fill("QuestionSlot", popups), [&scene, art](Eng::Node* slot) {
    UiLayout ql(scene, art, kPopupLook);
    return QuestionPopupUI::Build(ql, slot);
  });

  return root->AddComponent<MainMenuController>(std::move(p));
}

}  // namespace Tessel::MainMenuScene
