#include "ui/InGamePopups.h"

#include <fmt/format.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "ui/ButtonBubbleAnimation.h"
#include "ui/ButtonPressedEventEmitter.h"
#include "ui/DailyResultPopupUI.h"
#include "ui/HudShapes.h"
#include "ui/LosePopupUI.h"
#include "ui/QuestionPopupUI.h"
#include "ui/TutorialTipPopupUI.h"
#include "ui/UiCommon.h"
#include "ui/UiLayout.h"
#include "ui/UnlockItemPopupUI.h"

namespace Tessel::InGamePopups {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;

namespace {

// ---- Layout ----------------------------------------------------------------------------------

using namespace Palette;

// Gives no picture for a type outside the four cases, such as None. The builders call it with
// entries of kPowerups, so a powerup added there needs a case here to get its icon.
Eng::SpritePtr PowerupArt(UiLayout& l, PowerupType type) {
  switch (type) {
    case PowerupType::ChangeColor:
      return l.Art("powerup_change_color");
    case PowerupType::Shuffle:
      return l.Art("powerup_shuffle");
    case PowerupType::Rocket:
      return l.Art("powerup_rocket");
    case PowerupType::Bomb:
      return l.Art("powerup_bomb");
    default:
      return nullptr;
  }
}

// The first entry with this type wins, and nullptr means there is none, which the builders turn
// into empty texts. The pointer leads into `config.texts`, so it must not be kept longer than the
// config.
const PowerupTexts* TextsFor(const PopupConfig& config, PowerupType type) {
  for (const auto& t : config.texts)
    if (t.type == type) return &t;
  return nullptr;
}

// The component sits on the panel itself, so the scaling in LosePopupUI::Show and Close moves
// everything built here. Both continue buttons are always created; Show picks the one to display.
LosePopupUI* BuildLose(UiLayout& l, Eng::Node* root) {
  Eng::Node* panel = l.At("LosePopup", root, {0.5f, 0.5f}, {0, 60}, {900, 1040});
  l.Image(panel, l.Panel(900, 1040, 70), Color::White(), true);
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -56}, {-240, 120}), 80, "OUT OF MOVES",
           kRed);
  l.Label(l.Rect("Subtitle", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -180}, {-80, 60}), 44, kInkSoft,
          "The target was not reached", false);

  LosePopupUI::Parts p;
  // Builds one line of caption and number and returns the number's text, which stays empty until
  // Show fills it. The row stretches across the panel less 120, so 900 - 120 = 780, the width its
  // background is drawn at; change the two together. Rows are 120 high and placed 140 apart, which
  // leaves a gap of 20.
  auto row = [&](const char* name, const char* caption, float y, Color valueColor) {
    Eng::Node* r = l.Rect(name, panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-120, 120});
    HudShapes::Style s;
    s.fill = kLilac;
    l.Image(r, l.Sprite(HudShapes::RoundedRect(780, 120, 50, s)));
    l.Label(l.Rect("Caption", r, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), 46, kInkSoft, caption);
    return l.Label(l.Rect("Value", r, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), 64, valueColor);
  };
  p.textScores = {row("Score", "SCORE", -290, kInk)};
  p.textTarget = {row("Target", "TARGET", -430, kPink)};

  Eng::Node* free =
      l.Rect("ButtonContinueFree", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 300}, {620, 170});
  p.buttonContinueFree = l.CaptionButton(free, "continue_free", kGreen, kGreenDark, "Continue", 72);
  // A child of the free button's node, so the badge is shown and hidden with it.
  Eng::Node* freeBadge = l.Rect("ImgFree", free, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-30, -10}, {170, 80});
  HudShapes::Style fs;
  fs.fill = kPink;
  fs.border = Color::White();
  fs.borderWidth = 5;
  p.imgFree = l.Image(freeBadge, l.Sprite(HudShapes::RoundedRect(170, 80, 40, fs)));
  freeBadge->SetLocalRotation(-12);
  l.Banner(l.Fill("Caption", freeBadge), 46, "FREE", kRed);

  // Takes the same place and size as the free button. That works because Show activates exactly
  // one of the two.
  Eng::Node* paid =
      l.Rect("ButtonContinuePrice", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 300}, {620, 170});
  Eng::Text* priceText = nullptr;
  // The last argument hands back the caption's text. It is needed twice: to shift it left here,
  // making room for the coin, and as the text where Show writes the price.
  p.buttonContinuePrice =
      l.CaptionButton(paid, "continue_price", kOrange, kOrangeDark, "Continue", 64, &priceText);
  priceText->GetNode()->Rect().anchoredPosition = {-40, 0};
  l.Image(l.Rect("Coin", paid, {1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-80, 0}, {96, 96}), l.Art("coin"));
  p.textPrices = {priceText};

  l.Label(l.Rect("Hint", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 90}, {-120, 80}), 38, kInkSoft,
          "Play this stage again from its start score", false);
  p.buttonClose = l.CloseButton(panel, {-30, -30});
  auto* popup = panel->AddComponent<LosePopupUI>(p);
  panel->SetActive(false);
  return popup;
}

// The component goes on the full-size node, while the panel is passed separately as
// `transformPanel`. Title, picture and info start empty because one layout serves all the pages,
// whose contents travel in `shopConfigs`.
ShopPopupUI* BuildShop(UiLayout& l, Eng::Node* root, const PopupConfig& config) {
  Eng::Node* node = l.Fill("ShopPopup", root);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 40}, {980, 1280});
  l.Image(panel, l.Panel(980, 1280, 70), Color::White(), true);

  ShopPopupUI::Parts p;
  p.transformPanel = panel;
  p.textTitles = {l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -44}, {-200, 120}), 84, "")};
  Eng::Node* iconBack = l.Rect("IconBack", panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -180}, {260, 260});
  HudShapes::Style glow;
  glow.fill = kLilac;
  l.Image(iconBack, l.Sprite(HudShapes::Circle(260, glow)));
  p.imgPowerup = l.Image(l.At("ImgPowerup", iconBack, {0.5f, 0.5f}, {0, 0}, {210, 210}), nullptr);
  Eng::Text* info =
      l.Label(l.Rect("Info", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -460}, {-120, 150}), 42, kInk, "", false);
  info->wrap = true;
  p.textInfos = {info};

  // Sale badges are drawn here; an offer without a sale shows none.
  HudShapes::Style b20;
  b20.fill = kPink;
  b20.border = Color::White();
  b20.borderWidth = 5;
  HudShapes::Style b30 = b20;
  b30.fill = kOrange;
  // The badge pictures are 150 by 70, the size of each slot's ImgSale node below. A new sale type
  // needs an entry here as well as a name in the configuration reader.
  p.saleSpriteConfigs = {{SaleType::Off_20, l.Sprite(HudShapes::RoundedRect(150, 70, 35, b20)), "-20%"},
                         {SaleType::Off_30, l.Sprite(HudShapes::RoundedRect(150, 70, 35, b30)), "-30%"}};

  constexpr int kSlots = 3;
  constexpr float kSlotW = 270, kSlotH = 420, kGap = 30;
  for (int i = 0; i < kSlots; ++i) {
    // Centres the slots around the middle one: x is -300, 0 and 300 for i = 0, 1 and 2. Together
    // they take 3 * 270 + 2 * 30 = 870 of the panel's 980, leaving 55 on either side. The `i - 1`
    // holds for three slots only, so another kSlots needs a new formula.
    const float x = (i - 1) * (kSlotW + kGap);
    Eng::Node* slot = l.Rect("Item" + std::to_string(i), panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, 110},
                             {kSlotW, kSlotH});
    HudShapes::Style s;
    s.fill = Color::White();
    s.border = kBorder;
    s.borderWidth = 6;
    s.gloss = 0.2f;
    s.dropShadow = 8;
    l.Image(slot, l.Sprite(HudShapes::RoundedRect(static_cast<int>(kSlotW), static_cast<int>(kSlotH), 40, s)),
            Color::White(), true);
    // Collects what a slot's ShopItemUI has to reach. Picture, quantity, price and sale caption
    // are blank here, since the offer in a slot depends on the page.
    ShopItemUI::Parts ip;
    ip.button = l.Button(slot, "shop_item");
    ip.imgPowerup = l.Image(l.At("ImgPowerup", slot, {0.5f, 1}, {0, -110}, {150, 150}), nullptr);
    ip.textQuantities = {
        l.Label(l.Rect("Quantity", slot, {0, 1}, {1, 1}, {0.5f, 1}, {0, -200}, {0, 80}), 64, kInk)};
    Eng::Node* price = l.Rect("Price", slot, {0, 0}, {1, 0}, {0.5f, 0}, {0, 22}, {-36, 100});
    HudShapes::Style ps;
    ps.fill = kGreen;
    ps.border = Color::White();
    ps.borderWidth = 5;
    ps.gloss = 0.35f;
    // 234 is the slot's width less the 36 taken off in the Price rectangle: 270 - 36. If kSlotW
    // changes, this number has to follow.
    l.Image(price, l.Sprite(HudShapes::RoundedRect(234, 100, 40, ps)));
    l.Image(l.Rect("Coin", price, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {48, 0}, {66, 66}), l.Art("coin"));
    ip.textPrices = {
        l.Banner(l.Rect("Text", price, {0, 0}, {1, 1}, {0.5f, 0.5f}, {30, 0}, {-70, 0}), 54, "", kGreenDark)};
    Eng::Node* badge = l.Rect("ImgSale", slot, {0, 1}, {0, 1}, {0.5f, 0.5f}, {30, -10}, {150, 70});
    badge->SetLocalRotation(12);
    ip.imgSale = l.Image(badge, nullptr);
    ip.textSale = l.Banner(l.Fill("Caption", badge), 40, "", kRed);
    // Hidden from the start, so a slot shows no empty badge before an offer with a sale is put in
    // it.
    badge->SetActive(false);
    // Kept in order from left to right.
    p.itemUIs.push_back(slot->AddComponent<ShopItemUI>(ip));
  }
  p.buttonClose = l.CloseButton(panel, {-30, -30});

  // Turns each configured page into the popup's own form, looking up its picture by name. This
  // happens when the shop is first opened, so pictures of pages are not fetched before then.
  for (const auto& page : config.shopPages) {
    ShopTypeConfig c;
    c.type = page.type;
    c.sprite = l.Art(page.sprite.c_str());
    c.title = page.title;
    c.info = page.info;
    c.items = page.items;
    p.shopConfigs.push_back(std::move(c));
  }
  auto* popup = node->AddComponent<ShopPopupUI>(p);
  node->SetActive(false);
  return popup;
}

// Prepares a name and an explanation for every powerup in advance, all in the same spot and all
// hidden, so showing one means activating its group.
UnlockItemPopupUI* BuildUnlock(UiLayout& l, Eng::Node* root, const PopupConfig& config) {
  Eng::Node* node = l.Fill("UnlockItemPopup", root);
  UnlockItemPopupUI::Parts p;
  // Starts fully transparent and is handed to the component as `imgCover`. It is created before
  // the panel, so it lies behind it.
  p.imgCover = l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 60}, {900, 1120});
  p.transformPanel = panel;
  l.Image(panel, l.Panel(900, 1120, 70), Color::White(), true);
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -56}, {-120, 120}), 76, "NEW POWERUP!",
           kBorder);
  Eng::Node* iconBack = l.Rect("IconBack", panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -190}, {320, 320});
  HudShapes::Style glow;
  glow.fill = kPaleGold;
  glow.border = kGold;
  glow.borderWidth = 8;
  l.Image(iconBack, l.Sprite(HudShapes::Circle(320, glow)));
  p.imgPowerup = l.Image(l.At("ImgPowerup", iconBack, {0.5f, 0.5f}, {0, 0}, {250, 250}), nullptr);
  for (PowerupType type : kPowerups) {
    const PowerupTexts* texts = TextsFor(config, type);
    Eng::Node* group = l.Rect(fmt::format("Info{}", static_cast<int>(type)), panel, {0, 1}, {1, 1}, {0.5f, 1},
                              {0, -540}, {-100, 320});
    l.Banner(l.Rect("Name", group, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}), 70,
             texts ? texts->title : "", kInk);
    Eng::Text* info =
        l.Label(l.Rect("Info", group, {0, 1}, {1, 1}, {0.5f, 1}, {0, -110}, {0, 200}), 44, kInk, "", false);
    info->wrap = true;
    info->SetText(texts ? texts->info : "");
    group->SetActive(false);
    // Ties the type to its picture and its group; the single ImgPowerup above has no picture until
    // one of these is chosen.
    p.datas.push_back({type, PowerupArt(l, type), group});
  }
  Eng::Node* ok = l.Rect("ButtonOk", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 130}, {520, 160});
  p.buttonClose = l.CaptionButton(ok, "unlock_ok", kGreen, kGreenDark, "Got it!", 72);
  auto* popup = node->AddComponent<UnlockItemPopupUI>(p);
  node->SetActive(false);
  return popup;
}

// Follows the same scheme as the unlock popup, one hidden group per powerup, but each group
// carries its own icon.
TutorialTipPopupUI* BuildTip(UiLayout& l, Eng::Node* root, const PopupConfig& config) {
  // Above the powerup bar and the hand that bounces over a button; it never catches touches.
  Eng::Node* node = l.Rect("TutorialTipPopup", root, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 500}, {1000, 240});
  Eng::Node* panel = l.Fill("Panel", node);
  l.Image(panel, l.Panel(1000, 240, 60, kGold));
  std::vector<TutorialTipData> datas;
  for (PowerupType type : kPowerups) {
    const PowerupTexts* texts = TextsFor(config, type);
    Eng::Node* group = l.Fill(fmt::format("Tip{}", static_cast<int>(type)), panel);
    l.Image(l.Rect("Icon", group, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {120, 0}, {160, 160}),
            PowerupArt(l, type));
    // The text is 1000 - 260 = 740 wide and its centre is moved 100 to the right, so it runs from
    // 230 to 970. The icon covers 40 to 200, which leaves 30 between them.
    Eng::Text* text = l.Label(l.Rect("Text", group, {0, 0}, {1, 1}, {0.5f, 0.5f}, {100, 0}, {-260, -40}), 44,
                              kInk, "", true);
    text->wrap = true;
    text->align = Eng::TextAlign::Left;
    text->SetText(texts ? texts->tip : "");
    group->SetActive(false);
    datas.push_back({type, group});
  }
  auto* popup = node->AddComponent<TutorialTipPopupUI>(std::move(datas), panel);
  node->SetActive(false);
  return popup;
}

}  // namespace

void Build(Eng::Scene& scene, UIController& ui, const HudArt& art, const PopupConfig& config) {
  Eng::Node* root = ui.popupRoot ? ui.popupRoot : ui.GetNode();
  Eng::Scene* s = &scene;
  auto shared = std::make_shared<const PopupConfig>(config);
  // Laid out when first opened, each in its own slot: drawn in this order whatever the order they
  // open in, the tip lowest, the unlock popup (with its own cover) on top.
  auto defer = [&](auto& popup, const char* slot, auto build) {
    popup.Defer(UiLayout(scene, art, kPopupLook).Fill(slot, root), [s, art, shared, build](Eng::Node* at) {
      UiLayout l(*s, art, kPopupLook);
      return build(l, at, *shared);
    });
  };
  defer(ui.tutorialTipPopupUI, "TutorialTipSlot", BuildTip);
  defer(ui.losePopupUI, "LoseSlot",
        [](UiLayout& l, Eng::Node* at, const PopupConfig&) { return BuildLose(l, at); });
  defer(ui.dailyResultPopupUI, "DailyResultSlot",
        [](UiLayout& l, Eng::Node* at, const PopupConfig&) { return DailyResultPopupUI::Build(l, at); });
  defer(ui.shopPopupUI, "ShopSlot", BuildShop);
  defer(ui.unlockItemPopupUI, "UnlockItemSlot", BuildUnlock);
  defer(ui.questionPopupUI, "QuestionSlot",
        [](UiLayout& l, Eng::Node* at, const PopupConfig&) { return QuestionPopupUI::Build(l, at); });
}

}  // namespace Tessel::InGamePopups
