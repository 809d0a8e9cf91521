#include "ui/RewardPopupsLayout.h"

#include "ui/BankrollUI.h"
#include "ui/LevelUpRewardPopups.h"
#include "ui/PowerupWidgetUI.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/WelcomeGiftPopupUI.h"

namespace Tessel::RewardPopupsLayout {

namespace Eng = Platform::Engine;
using Platform::Color;
using namespace Palette;

Eng::Image* Cover(UiLayout& l, Eng::Node* node) {
  return l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
}

Eng::Node* PanelAt(UiLayout& l, Eng::Node* node, float w, float h, float y) {
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, y}, {w, h});
  l.Image(panel, l.Panel(static_cast<int>(w), static_cast<int>(h), 70), Color::White(), true);
  return panel;
}

Eng::Text* Title(UiLayout& l, Eng::Node* panel, const char* text, Color rim) {
  return l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-160, 120}), 78, text, rim);
}

Eng::Node* Counter(UiLayout& l, Eng::Node* parent, const char* name, const char* icon, float x,
                   Eng::Image** iconImage, Eng::Text** label) {
  Eng::Node* n = l.Rect(name, parent, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {x, -200}, {240, 96});
  HudShapes::Style s;
  s.fill = kLilac;
  l.Image(n, l.Sprite(HudShapes::RoundedRect(240, 96, 48, s)));
  *iconImage = l.Image(l.At("Icon", n, {0, 0.5f}, {50, 0}, {80, 80}), l.Art(icon));
  *label = l.Label(l.Rect("Text", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 0}, {-100, 0}), 50, kInk, "0");
  return n;
}

Eng::Button* BottomButton(UiLayout& l, Eng::Node* panel, const char* name, const char* sound, Color fill,
                          Color rim, const char* text, float y) {
  Eng::Node* n = l.Rect(name, panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, y}, {560, 170});
  return l.CaptionButton(n, sound, fill, rim, text, 76);
}

Eng::Button* CloseButton(UiLayout& l, Eng::Node* parent, Platform::Vector2 pos) {
  Eng::Button* button = l.CloseButton(parent, pos);
  l.Image(l.At("TouchArea", button->GetNode(), {0.5f, 0.5f}, {0, 0}, {kCloseTouch, kCloseTouch}), nullptr,
          Color::Clear(), true);
  return button;
}

void AdBadge(UiLayout& l, Eng::Node* button, const char* caption) {
  constexpr float kW = 150, kH = 80;
  Eng::Node* badge = l.Rect("AdBadge", button, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {95, 0}, {kW, kH});
  HudShapes::Style s;
  s.fill = kPink;
  s.border = Color::White();
  s.borderWidth = 5;
  l.Image(badge, l.Sprite(HudShapes::RoundedRect(static_cast<int>(kW), static_cast<int>(kH), 30, s)));
  // A badge is small: half a button's margin.
  l.Banner(l.Inset("Caption", badge, kTextMargin / 2), 40, caption, kRed);
}

WelcomeGiftPopupUI* BuildWelcomeGift(UiLayout& l, Eng::Node* root, Eng::Image* coinTarget) {
  Eng::Node* node = l.Fill("WelcomeGiftPopup", root);
  WelcomeGiftPopupUI::Parts p;
  p.imgCover = Cover(l, node);
  Eng::Node* panel = PanelAt(l, node, 880, 1000);
  p.transformPanel = panel;
  Title(l, panel, "WELCOME GIFT!", kBorder);
  l.Label(l.Rect("Subtitle", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -175}, {-100, 60}), 44, kInkSoft,
          "A little something to start with", false);
  l.Image(l.At("Gift", panel, {0.5f, 0.5f}, {0, 90}, {340, 340}), l.Art("gift_box"));
  Eng::Node* amount = l.At("Amount", panel, {0.5f, 0.5f}, {0, -170}, {520, 130});
  HudShapes::Style s;
  s.fill = kPaleGold;
  s.border = kGold;
  s.borderWidth = 6;
  l.Image(amount, l.Sprite(HudShapes::RoundedRect(520, 130, 65, s)));
  p.startPosition = l.At("Coin", amount, {0, 0.5f}, {80, 0}, {100, 100});
  l.Image(p.startPosition, l.Art("coin"));
  p.textQuantities = {l.Banner(l.Rect("Text", amount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {50, 0}, {-140, 0}), 80,
                               "", kOrangeDark)};
  p.btnClaim = BottomButton(l, panel, "ButtonClaim", "claim", kGreen, kGreenDark, "Claim", 140);
  p.coinTarget = coinTarget;
  auto* popup = node->AddComponent<WelcomeGiftPopupUI>(p);
  node->SetActive(false);
  return popup;
}

StageRewardPopupUI* BuildStageReward(UiLayout& l, Eng::Node* root) {
  Eng::Node* node = l.Fill("StageRewardPopup", root);
  StageRewardPopupUI::Parts p;
  p.imgCover = Cover(l, node);
  Eng::Node* panel = PanelAt(l, node, 940, 1400);
  p.transformPanel = panel;
  Title(l, panel, "STAGE CHEST", kOrange);

  Eng::Image* coinIcon = nullptr;
  Eng::Image* colorIcon = nullptr;
  Eng::Image* rocketIcon = nullptr;
  Eng::Text* text = nullptr;
  Eng::Node* bank = Counter(l, panel, "Bankroll", "coin", -290, &coinIcon, &text);
  bank->AddComponent<BankrollUI>(std::vector<Eng::Text*>{text});
  p.bankrollUI = bank->AddComponent<Eng::CanvasGroup>();
  Eng::Node* color = Counter(l, panel, "WidgetChangeColor", "powerup_change_color", 0, &colorIcon, &text);
  color->AddComponent<PowerupWidgetUI>(PowerupType::ChangeColor, std::vector<Eng::Text*>{text});
  p.widgetChangeColor = color->AddComponent<Eng::CanvasGroup>();
  Eng::Node* rocket = Counter(l, panel, "WidgetRocket", "powerup_rocket", 290, &rocketIcon, &text);
  rocket->AddComponent<PowerupWidgetUI>(PowerupType::Rocket, std::vector<Eng::Text*>{text});
  p.widgetRocket = rocket->AddComponent<Eng::CanvasGroup>();
  p.targetCoin = coinIcon->GetNode();
  p.targetChangeColor = colorIcon->GetNode();
  p.targetRocket = rocketIcon->GetNode();

  p.imgChestClose =
      l.Image(l.At("ChestClose", panel, {0.5f, 1}, {0, -450}, {340, 340}), l.Art("chest_closed"));
  p.imgChestOpen = l.Image(l.At("ChestOpen", panel, {0.5f, 1}, {0, -450}, {340, 340}), l.Art("chest_open"));
  p.markerIn = l.At("MarkerIn", panel, {0.5f, 1}, {0, -450}, {10, 10});

  const char* icons[StageRewardPopupUI::kRows] = {"coin", "powerup_change_color", "powerup_rocket"};
  Eng::Image* rowIcons[StageRewardPopupUI::kRows] = {};
  HudShapes::Style rs;
  rs.fill = kLilac;
  rs.border = kBorder;
  rs.borderWidth = 5;
  auto rowSprite = l.Sprite(HudShapes::RoundedRect(620, 120, 60, rs));
  for (std::size_t i = 0; i < StageRewardPopupUI::kRows; ++i) {
    const float y = -680.f - 140.f * static_cast<float>(i);
    p.markerOuts[i] = l.At("MarkerOut" + std::to_string(i), panel, {0.5f, 1}, {0, y}, {10, 10});
    Eng::Node* row = l.At("Item" + std::to_string(i), panel, {0.5f, 1}, {0, y}, {620, 120});
    l.Image(row, rowSprite);
    rowIcons[i] = l.Image(l.At("Icon", row, {0, 0.5f}, {80, 0}, {96, 96}), l.Art(icons[i]));
    Eng::Text* value =
        l.Label(l.Rect("Text", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {60, 0}, {-200, 0}), 64, kInk, "0");
    p.items[i] = row->AddComponent<StageRewardItemUI>(std::vector<Eng::Text*>{value});
  }
  p.imgIconCoin = rowIcons[0];
  p.imgIconChangeColor = rowIcons[1];
  p.imgIconRocket = rowIcons[2];

  p.buttonOpen = BottomButton(l, panel, "ButtonOpen", "chest_open", kOrange, kOrangeDark, "Open", 130);
  p.buttonClaim = BottomButton(l, panel, "ButtonClaim", "claim", kGreen, kGreenDark, "Claim", 130);
  auto* popup = node->AddComponent<StageRewardPopupUI>(p);
  node->SetActive(false);
  return popup;
}

LevelUpChooseRewardPopupUI* BuildChooseReward(UiLayout& l, Eng::Node* root) {
  Eng::Node* node = l.Fill("LevelUpChooseRewardPopup", root);
  LevelUpChooseRewardPopupUI::Parts p;
  p.imgCover = Cover(l, node);
  p.transformPanel = l.Fill("Panel", node);
  p.texts = {
      l.Banner(l.At("Title", p.transformPanel, {0.5f, 0.5f}, {0, 420}, {1000, 140}), 100, "A GIFT!", kBorder),
      l.Banner(l.At("Hint", p.transformPanel, {0.5f, 0.5f}, {0, -300}, {1000, 90}), 56,
               "Pick one of the boxes", kInk)};
  for (int i = 0; i < 3; ++i) {
    Eng::Node* gift = l.At("Gift" + std::to_string(i), p.transformPanel, {0.5f, 0.5f},
                           {(static_cast<float>(i) - 1) * 320.f, 0}, {260, 260});
    l.Image(gift, l.Art("gift_box"), Color::White(), true);
    l.Button(gift, "gift_open");
    p.gifts.push_back(gift->AddComponent<Eng::CanvasGroup>());
  }
  auto* popup = node->AddComponent<LevelUpChooseRewardPopupUI>(p);
  node->SetActive(false);
  return popup;
}

LevelUpRewardPopupUI* BuildLevelUpReward(UiLayout& l, Eng::Node* root, Eng::Image* coinTarget,
                                         std::shared_ptr<const LevelConfig> levelConfig,
                                         std::shared_ptr<Platform::IRandom> random) {
  Eng::Node* node = l.Fill("LevelUpRewardPopup", root);
  LevelUpRewardPopupUI::Parts p;
  p.imgCover = Cover(l, node);
  Eng::Node* panel = PanelAt(l, node, 900, 1180);
  p.transformPanel = panel;
  Title(l, panel, "RANDOM GIFT", kBorder);

  Eng::Node* amount = l.At("Amount", panel, {0.5f, 1}, {0, -280}, {520, 150});
  HudShapes::Style s;
  s.fill = kPaleGold;
  s.border = kGold;
  s.borderWidth = 6;
  l.Image(amount, l.Sprite(HudShapes::RoundedRect(520, 150, 75, s)));
  p.imageCoin = l.Image(l.At("Coin", amount, {0, 0.5f}, {90, 0}, {110, 110}), l.Art("coin"));
  p.textTopCoins = {l.Banner(l.Rect("Text", amount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {60, 0}, {-160, 0}), 90, "",
                             kOrangeDark)};

  // Progress towards the top prize: every fifth doubled gift pays it.
  l.Label(l.Rect("ProgressCaption", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -400}, {-120, 60}), 40, kInkSoft,
          "Every 5th doubled gift pays the top prize", false);
  Eng::Node* bar = l.At("Progress", panel, {0.5f, 1}, {-80, -520}, {560, 60});
  HudShapes::Style bs;
  bs.fill = kLilac;
  bs.border = kBorder;
  bs.borderWidth = 5;
  l.Image(bar, l.Sprite(HudShapes::RoundedRect(560, 60, 30, bs)));
  Eng::Node* fill = l.Rect("Fill", bar, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, -14});
  HudShapes::Style fs;
  fs.fill = kGold;
  l.Image(fill, l.Sprite(HudShapes::RoundedRect(560, 46, 23, fs)));
  p.sliderProgress = bar->AddComponent<Eng::Slider>();
  p.sliderProgress->fill = fill;
  Eng::Node* max = l.Rect("Max", bar, {1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {20, 0}, {180, 90});
  l.Image(l.At("Coin", max, {0, 0.5f}, {40, 0}, {70, 70}), l.Art("coin"));
  p.textMaxCoins = {l.Label(l.Rect("Text", max, {0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 0}, {-80, 0}), 50, kInk)};

  Eng::Node* x2 = l.Rect("ButtonX2", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 370}, {660, 180});
  Eng::Text* x2Text = nullptr;
  p.buttonX2 = l.CaptionButton(x2, "reward_x2", kOrange, kOrangeDark, "", 80, &x2Text);
  x2Text->GetNode()->Rect().anchoredPosition = {30, 0};
  p.textX2Coins = {x2Text};
  p.imageCoinX2 = l.Image(l.At("Coin", x2, {0, 0.5f}, {222, 0}, {96, 96}), l.Art("coin"));
  AdBadge(l, x2, "AD x2");

  Eng::Node* x1 = l.Rect("ButtonX1", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 150}, {560, 150});
  Eng::Text* x1Text = nullptr;
  p.buttonX1 = l.CaptionButton(x1, "reward_x1", kGreen, kGreenDark, "", 64, &x1Text);
  x1Text->GetNode()->Rect().anchoredPosition = {30, 0};
  p.textCoins = {x1Text};
  l.Image(l.At("Coin", x1, {0, 0.5f}, {150, 0}, {80, 80}), l.Art("coin"));

  p.imageTargetCoin = coinTarget ? coinTarget->GetNode() : nullptr;
  auto* popup = node->AddComponent<LevelUpRewardPopupUI>(p, std::move(levelConfig), std::move(random));
  node->SetActive(false);
  return popup;
}

void BuildForGame(Eng::Scene& scene, UIController& ui, const HudArt& art,
                  std::shared_ptr<const LevelConfig> levelConfig,
                  std::shared_ptr<Platform::IRandom> giftRandom) {
  Eng::Node* root = ui.popupRoot ? ui.popupRoot : ui.GetNode();
  Eng::Image* coin = nullptr;
  if (ui.bankrollUI)
    if (Eng::Node* icon = ui.bankrollUI->GetNode()->Find("Coin")) coin = icon->GetComponent<Eng::Image>();
  // Each is laid out the first time it opens, in a slot that keeps the drawing order.
  Eng::Scene* s = &scene;
  auto defer = [&](auto& popup, const char* slot, auto build) {
    popup.Defer(UiLayout(scene, art, kPopupLook).Fill(slot, root), [s, art, build](Eng::Node* at) {
      UiLayout l(*s, art, kPopupLook);
      return build(l, at);
    });
  };
  defer(ui.levelUpChooseRewardPopupUI, "LevelUpChooseRewardSlot", BuildChooseReward);
  defer(ui.levelUpRewardPopupUI, "LevelUpRewardSlot",
        [coin, levelConfig, giftRandom](UiLayout& l, Eng::Node* at) {
          return BuildLevelUpReward(l, at, coin, levelConfig, giftRandom);
        });
  defer(ui.stageRewardPopupUI, "StageRewardSlot", BuildStageReward);
}

}  // namespace Tessel::RewardPopupsLayout
