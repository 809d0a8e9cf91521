#include "menus/SpinPopupLayout.h"

#include <algorithm>
#include <utility>

#include "menus/SpinPopupUI.h"
#include "menus/SpinWheelArt.h"
#include "ui/BankrollUI.h"
#include "ui/RewardPopupsLayout.h"

namespace Tessel::SpinPopupLayout {

namespace Eng = Platform::Engine;
using Platform::Color;
using namespace Palette;

namespace {

constexpr int kWheel = 900;
// Distances from the wheel's centre, whose radius is 450. A quantity label 90 high at 340 ends at
// 385, inside the rim.
constexpr float kIconRadius = 245;
constexpr float kTextRadius = 340;

// A segment pointing up from the wheel's centre: its icon and, nearer the rim, its quantity.
SpinPopupUI::SegmentTemplate Segment(UiLayout& l) {
  // Holds the layout by reference, so it may be called just while that layout exists; the popup
  // drops it at the end of its constructor. The segment fills its parent, so turning it about the
  // centre carries icon and label round the wheel.
  return [&l](Eng::Node* parent) {
    Eng::Node* n = l.Fill("Segment", parent);
    Eng::Image* icon = l.Image(l.At("Icon", n, {0.5f, 0.5f}, {0, kIconRadius}, {124, 124}), nullptr);
    Eng::Text* text = l.Banner(l.At("Text", n, {0.5f, 0.5f}, {0, kTextRadius}, {220, 90}), 66, "", kInk);
    return n->AddComponent<SpinItemUI>(icon, std::vector<Eng::Text*>{text});
  };
}

}  // namespace

SpinPopupUI* Build(UiLayout& l, Eng::Node* root, const std::vector<SpinItemConfig>& items,
                   std::shared_ptr<Platform::IRandom> random) {
  Eng::Node* node = l.Fill("SpinPopup", root);
  SpinPopupUI::Parts p;
  p.canvasGroup = node->AddComponent<Eng::CanvasGroup>();
  p.canvasGroup->alpha = 0;
  // The menu behind has faded away: a light veil, and nothing behind it takes a touch.
  l.Image(l.Fill("Veil", node), nullptr, {0.27f, 0.16f, 0.5f, 0.25f}, true);

  Eng::Image* coinIcon = nullptr;
  Eng::Image* colorIcon = nullptr;
  Eng::Text* text = nullptr;
  Eng::Node* coins = RewardPopupsLayout::Counter(l, node, "Bankroll", "coin", -150, &coinIcon, &text);
  coins->AddComponent<BankrollUI>(std::vector<Eng::Text*>{text});
  RewardPopupsLayout::Counter(l, node, "ChangeColor", "powerup_change_color", 150, &colorIcon, &text);
  p.tfCoinIcon = coinIcon->GetNode();
  p.tfPowerUpIcon = colorIcon->GetNode();
  p.textPowerups = {text};
  p.buttonClose = RewardPopupsLayout::CloseButton(l, node, {-90, -200});

  // The wheel and its button keep together on the reference canvas, however tall the screen.
  Eng::Node* content = l.At("Content", node, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  Eng::Text* title =
      l.Banner(l.At("Title", content, {0.5f, 1}, {0, -350}, {1000, 160}), 120, "LUCKY SPIN", kBorder);
  title->outlineWidth = 10;

  const int segments = std::max(1, static_cast<int>(items.size()));
  Eng::Node* wheel = l.At("Wheel", content, {0.5f, 0.5f}, {0, 60}, {kWheel, kWheel});
  p.tfSpin = l.Fill("Spin", wheel);
  l.Image(l.Fill("Face", p.tfSpin), l.Sprite(SpinWheelArt::Face(kWheel, segments)));
  l.Image(l.Fill("Rim", wheel), l.Sprite(SpinWheelArt::Rim(kWheel, segments)));
  l.Image(l.At("Hub", wheel, {0.5f, 0.5f}, {0, 0}, {170, 170}), l.Sprite(SpinWheelArt::Hub(170)));
  l.Image(l.At("Pointer", wheel, {0.5f, 1}, {0, -4}, {150, 150}), l.Art("wheel_pointer"));

  Eng::Node* spin = l.Rect("ButtonSpin", content, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 400}, {600, 180});
  Eng::Text* caption = nullptr;
  p.buttonSpin = l.CaptionButton(spin, "spin_wheel", kGreen, kGreenDark, "SPIN", 96, &caption);
  caption->GetNode()->Rect().anchoredPosition = {45, 0};
  RewardPopupsLayout::AdBadge(l, spin, "AD");
  l.Banner(l.Rect("Hint", content, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 250}, {-120, 70}), 48,
           "Watch a short video for a spin", kInk);

  p.segmentTemplate = Segment(l);
  for (const SpinItemConfig& item : items)
    p.items.push_back({item.reward, item.quantity, l.Art(item.sprite.c_str())});
  auto* popup = node->AddComponent<SpinPopupUI>(std::move(p), std::move(random));
  node->SetActive(false);
  return popup;
}

}  // namespace Tessel::SpinPopupLayout
