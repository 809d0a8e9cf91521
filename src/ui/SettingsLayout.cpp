#include "ui/SettingsLayout.h"

#include "ui/RatePopupUI.h"
#include "ui/SettingPopupUI.h"
#include "ui/ThemeCellUI.h"
#include "ui/ThemePopupUI.h"
#include "ui/UiCommon.h"
#include "ui/UiLayout.h"

namespace Tessel::SettingsLayout {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;
using namespace Palette;

namespace {

constexpr float kPanelWidth = 920;
// Six rows of switches and choices; low enough that the panel with the main-menu button stays clear
// of the banner strip on a 9:16 screen.
constexpr int kRows = 6;
constexpr float kRowWidth = 800, kRowHeight = 130, kRowGap = 16;

Eng::Image* Cover(UiLayout& l, Eng::Node* node) {
  return l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
}

Eng::Node* Panel(UiLayout& l, Eng::Node* node, float height) {
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 20}, {kPanelWidth, height});
  l.Image(panel, l.Panel(static_cast<int>(kPanelWidth), static_cast<int>(height), 70), Color::White(), true);
  return panel;
}

void Title(UiLayout& l, Eng::Node* panel, const char* text, int size = 80) {
  // The anchors span the panel's width, so -240 is an inset and not a width: 920 - 240 leaves 680
  // for the banner.
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-240, 120}), size, text, kBorder);
}

// A lilac row, the whole of it one button, with a picture at its left and a caption beside it.
Eng::Button* Row(UiLayout& l, Eng::Node* panel, const char* name, float y, Eng::SpritePtr icon,
                 const std::string& caption, Eng::Image** iconImage, Eng::Text** captionText) {
  // Hung from the panel's top edge by its own top edge, so y is negative and grows more so
  // downwards.
  Eng::Node* row = l.Rect(name, panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {kRowWidth, kRowHeight});
  HudShapes::Style s;
  s.fill = kLilac;
  s.border = kBorder;
  s.borderWidth = 4;
  l.Image(row,
          l.Sprite(HudShapes::RoundedRect(static_cast<int>(kRowWidth), static_cast<int>(kRowHeight), 50, s)),
          Color::White(), true);
  Eng::Button* button = l.Button(row, "setting");
  Eng::Image* img = l.Image(l.At("Icon", row, {0, 0.5f}, {90, 0}, {110, 110}), std::move(icon));
  Eng::Text* text =
      l.Label(l.Rect("Caption", row, {0, 0}, {1, 1}, {0, 0.5f}, {170, 0}, {-400, 0}), 60, kInk, caption);
  text->align = Eng::TextAlign::Left;
  // Both out pointers are optional. The tap row asks for them because its picture and caption
  // change with the mode; the other rows pass null.
  if (iconImage) *iconImage = img;
  if (captionText) *captionText = text;
  return button;
}

// The on/off switch at the right end of a row.
Eng::Image* Switch(UiLayout& l, Eng::Node* row) {
  // No sprite yet: the popup's constructor sets the on or off picture.
  return l.Image(l.At("Switch", row, {1, 0.5f}, {-125, 0}, {190, 106}), nullptr);
}

// A small pill at the right end of a row that says what pressing it does.
void Hint(UiLayout& l, Eng::Node* row, const char* text) {
  Eng::Node* pill = l.At("Hint", row, {1, 0.5f}, {-125, 0}, {200, 80});
  HudShapes::Style s;
  s.fill = kBorder;
  l.Image(pill, l.Sprite(HudShapes::RoundedRect(200, 80, 40, s)));
  l.Label(l.Inset("Text", pill, kTextMargin), 40, Color::White(), text);
}

// Makes one theme card with its name, its selection frame and a line of tile pictures. The name
// and the tile pictures stay empty here and are passed on as parts for the cell component to use.
ThemeCellUI* MakeCell(UiLayout& l, Eng::Node* content) {
  constexpr float kW = 760, kH = 250;
  Eng::Node* cell = l.Rect("ThemeCell", content, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {kW, kH});
  HudShapes::Style card;
  card.fill = Color::White();
  card.border = kLilac;
  card.borderWidth = 6;
  l.Image(cell, l.Sprite(HudShapes::RoundedRect(static_cast<int>(kW), static_cast<int>(kH), 50, card)),
          Color::White(), true);
  ThemeCellUI::Parts p;
  p.button = l.Button(cell, "select_theme");
  HudShapes::Style frame;
  // A clear fill leaves just the rim visible, so the frame can lie over the card without covering
  // it.
  frame.fill = {1, 1, 1, 0};
  frame.border = Color::White();
  frame.borderWidth = 12;
  p.imgSelected =
      l.Image(l.Fill("ImgSelected", cell),
              l.Sprite(HudShapes::RoundedRect(static_cast<int>(kW), static_cast<int>(kH), 50, frame)));
  p.textName = l.Label(l.Rect("Name", cell, {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {-80, 64}), 50, kInk);
  constexpr int kColours = 5;
  constexpr float kTile = 118, kStep = 136;
  for (int i = 0; i < kColours; ++i) {
    // Centres the line on the card: for i = 0 to 4 x is -272, -136, 0, 136 and 272. The 136 step
    // leaves 18 between tiles 118 wide, and the line takes 662 of the card's 760.
    const float x = (i - (kColours - 1) / 2.f) * kStep;
    p.imgCats.push_back(
        l.Image(l.At("Cat" + std::to_string(i), cell, {0.5f, 0}, {x, 90}, {kTile, kTile}), nullptr));
  }
  auto* ui = cell->AddComponent<ThemeCellUI>(p);
  // Handed back inactive: whoever takes the cell has to activate it before it shows.
  cell->SetActive(false);
  return ui;
}

}  // namespace

SettingPopupUI* BuildSettings(Eng::Scene& scene, Eng::Node* parent, const HudArt& art, bool withMainMenu) {
  UiLayout l(scene, art, kPopupLook);
  Eng::Node* node = l.Fill("SettingPopup", parent);
  SettingPopupUI::Parts p;
  p.imgCover = Cover(l, node);
  const float height = (withMainMenu ? 780 : 600) + kRows * (kRowHeight + kRowGap);
  Eng::Node* panel = Panel(l, node, height);
  p.transformPanel = panel;
  Title(l, panel, "SETTINGS");
  p.sprMusicOn = l.Art("toggle_on");
  p.sprMusicOff = l.Art("toggle_off");
  p.sprSingleTap = l.Art("tap_single");
  p.sprTwoTap = l.Art("tap_double");

  float y = -200;
  auto next = [&y] {
    const float at = y;
    y -= kRowHeight + kRowGap;
    return at;
  };
  p.buttonMusic = Row(l, panel, "Music", next(), l.Art("music"), "Music", nullptr, nullptr);
  p.btnMusic = Switch(l, p.buttonMusic->GetNode());
  p.buttonSound = Row(l, panel, "Sound", next(), l.Art("sound"), "Sound", nullptr, nullptr);
  p.btnSound = Switch(l, p.buttonSound->GetNode());
  p.buttonTap = Row(l, panel, "TapMode", next(), nullptr, "", &p.imgTap, &p.textTap);
  Hint(l, p.buttonTap->GetNode(), "SWITCH");
  p.buttonQuickPlay = Row(l, panel, "QuickPlay", next(), l.Art("star"), "Quick play", nullptr, nullptr);
  p.btnQuickPlay = Switch(l, p.buttonQuickPlay->GetNode());
  p.buttonHint = Row(l, panel, "IdleHint", next(), l.Art("hand"), "Hint", nullptr, nullptr);
  p.btnHint = Switch(l, p.buttonHint->GetNode());
  Eng::SpritePtr tile;
  if (art.tiles && !art.tiles->themeConfigs.empty() && !art.tiles->themeConfigs[0].spriteConfigs.empty() &&
      !art.tiles->themeConfigs[0].spriteConfigs[0].sprs.empty())
    tile = UiCommon::SpriteOf(art.tiles->themeConfigs[0].spriteConfigs[0].GetSprite(0));
  p.buttonThemes = Row(l, panel, "Themes", next(), tile, "Themes", nullptr, nullptr);
  Hint(l, p.buttonThemes->GetNode(), "CHOOSE");

  // Two by two: the ways out of the game.
  constexpr float kW = 380, kH = 150, kGapX = 40;
  const float top = y - 10;
  auto link = [&](const char* name, int column, int line, Color fill, Color rim, const char* text,
                  const char* sound) {
    const float x = (column == 0 ? -1 : 1) * (kW + kGapX) / 2;
    Eng::Node* n =
        l.Rect(name, panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {x, top - line * (kH + kRowGap)}, {kW, kH});
    return l.CaptionButton(n, sound, fill, rim, text, 48);
  };
  p.buttonShare = link("ButtonShare", 0, 0, kGreen, kGreenDark, "Share", "share");
  p.buttonSupport = link("ButtonSupport", 1, 0, kOrange, kOrangeDark, "Support", "support");
  p.buttonRateUs = link("ButtonRateUs", 0, 1, kPink, kRed, "Rate Us", "rate_us");
  p.buttonMoreGames = link("ButtonMoreGames", 1, 1, kBorder, kInk, "More Games", "more_games");
  if (withMainMenu) {
    Eng::Node* n = l.Rect("ButtonMainMenu", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 120}, {560, 150});
    p.buttonMainMenu = l.CaptionButton(n, "main_menu", kRed, {0.5f, 0.1f, 0.15f, 1}, "Main Menu", 66);
  }
  p.buttonClose = l.CloseButton(panel, {-30, -30});
  p.notice = l.Notice(panel, &p.textNotice);

  Eng::Scene* scenePtr = &scene;
  p.themePopupUI.Defer(l.Fill("ThemePopupSlot", parent),
                       [scenePtr, art](Eng::Node* slot) { return BuildThemes(*scenePtr, slot, art); });
  auto* popup = node->AddComponent<SettingPopupUI>(std::move(p));
  node->SetActive(false);
  return popup;
}

ThemePopupUI* BuildThemes(Eng::Scene& scene, Eng::Node* parent, const HudArt& art) {
  UiLayout l(scene, art, kPopupLook);
  Eng::Node* node = l.Fill("ThemePopup", parent);
  ThemePopupUI::Parts p;
  p.imgCover = Cover(l, node);
  Eng::Node* panel = Panel(l, node, 1080);
  p.transformPanel = panel;
  Title(l, panel, "TILE THEMES");
  Eng::Node* view = l.Rect("Scroll", panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -190}, {820, 850});
  p.scrollRect = view->AddComponent<Eng::ScrollView>();
  // Starts with no height, as it holds no cells yet.
  p.scrollRect->content = l.Rect("Content", view, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {820, 0});
  p.config = art.tiles;
  Eng::Scene* scenePtr = &scene;
  p.cellTemplate = [scenePtr, art](Eng::Node* content) {
    // A layout of its own, since l is a local of BuildThemes and may be gone when a cell is asked
    // for.
    UiLayout cells(*scenePtr, art, kPopupLook);
    return MakeCell(cells, content);
  };
  p.buttonClose = l.CloseButton(panel, {-30, -30});
  auto* popup = node->AddComponent<ThemePopupUI>(std::move(p));
  node->SetActive(false);
  return popup;
}

RatePopupUI* BuildRate(Eng::Scene& scene, Eng::Node* parent, const HudArt& art) {
  UiLayout l(scene, art, kPopupLook);
  Eng::Node* node = l.Fill("RatePopup", parent);
  Eng::Image* cover = Cover(l, node);
  Eng::Node* panel = Panel(l, node, 960);
  Title(l, panel, "ENJOYING TESSEL?", 68);
  Eng::SpritePtr star = l.Art("star");
  for (int i = 0; i < 5; ++i) {
    // Five stars in a shallow arc: x runs -280, -140, 0, 140, 280 and the lifts are 0, 10, 20, 10,
    // 0, so the middle star sits highest at -240.
    const float x = (i - 2) * 140.f, lift = i == 2 ? 20.f : (i == 1 || i == 3 ? 10.f : 0.f);
    l.Image(l.At("Star" + std::to_string(i), panel, {0.5f, 1}, {x, -260 + lift}, {130, 130}), star);
  }
  Eng::Text* info = l.Label(l.Rect("Info", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -360}, {-140, 170}), 46,
                            kInk, "If you like the game, please take a moment to rate it. Thank you!", false);
  info->wrap = true;
  Eng::Node* rate = l.Rect("ButtonRate", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 290}, {600, 160});
  Eng::Button* buttonRate = l.CaptionButton(rate, "rate_now", kGreen, kGreenDark, "Rate Now", 72);
  Eng::Node* later = l.Rect("ButtonLater", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 110}, {600, 150});
  Eng::Button* buttonLater = l.CaptionButton(later, "rate_later", kBorder, kInk, "Later", 64);
  // The node is left active here, unlike those of the other two popups.
  return node->AddComponent<RatePopupUI>(cover, panel, buttonRate, buttonLater);
}

void AttachToDisplay(Eng::Scene& scene, UIController& ui, const HudArt& art) {
  Eng::Scene* scenePtr = &scene;
  // A display without a popup root carries the popups under its own node.
  Eng::Node* root = ui.popupRoot ? ui.popupRoot : ui.GetNode();
  // Only the empty slot is made now; the popup itself is built in it when first needed and then
  // kept.
  ui.settingPopupUI.Defer(
      UiLayout(scene, art, kPopupLook).Fill("SettingPopupSlot", root),
      [scenePtr, art](Eng::Node* slot) { return BuildSettings(*scenePtr, slot, art, true); });
  // Builds a new prompt on every call, which suits a popup that destroys its node when hidden.
  ui.rateMeDialog = [scenePtr, art](Eng::Node* parent) -> BasePopupUI* {
    return BuildRate(*scenePtr, parent, art);
  };
}

}  // namespace Tessel::SettingsLayout
