#include "ui/UiLayout.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Space.h"
#include "platform/log/Log.h"
#include "ui/ButtonBubbleAnimation.h"
#include "ui/ButtonPressedEventEmitter.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;

Eng::Node* UiLayout::RootCanvas(const std::string& name) {
  Eng::Node* root = _scene.CreateNode(name);
  auto& r = root->Rect();
  r.pivot = {0, 0};
  r.anchorMin = r.anchorMax = {0, 0};
  r.anchoredPosition = Eng::Space::SafeOrigin();
  r.sizeDelta = Eng::Space::SafeSize();
  root->AddComponent<Eng::Canvas>()->sortingOrder = 0;
  return root;
}

Eng::Node* UiLayout::Rect(const std::string& name, Eng::Node* parent, Vector2 anchorMin, Vector2 anchorMax,
                          Vector2 pivot, Vector2 pos, Vector2 size) {
  Eng::Node* n = _scene.CreateNode(name, parent);
  auto& r = n->Rect();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.pivot = pivot;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  return n;
}

Eng::Node* UiLayout::At(const std::string& name, Eng::Node* parent, Vector2 anchor, Vector2 pos,
                        Vector2 size) {
  return Rect(name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
}

Eng::Node* UiLayout::Fill(const std::string& name, Eng::Node* parent) {
  // With the anchors on opposite corners the size is relative to the parent's, so zero means
  // exactly as large as the parent.
  return Rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

Eng::Node* UiLayout::Inset(const std::string& name, Eng::Node* parent, float margin) {
  return Rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * margin, 0});
}

Eng::Image* UiLayout::Image(Eng::Node* n, Eng::SpritePtr sprite, Color color, bool raycast) {
  auto* img = n->AddComponent<Eng::Image>();
  img->sprite = std::move(sprite);
  img->color = color;
  img->raycastTarget = raycast;
  return img;
}

Eng::SpritePtr UiLayout::Sprite(Platform::PixelImage image) { return Eng::MakeSprite(std::move(image)); }

Eng::SpritePtr UiLayout::Sprite(HudShapes::Sliced shape) {
  auto sprite = Eng::MakeSprite(std::move(shape.image));
  sprite->border = shape.border;
  return sprite;
}

Eng::SpritePtr UiLayout::Art(const char* name) {
  if (!_art.ui) return nullptr;
  const Platform::Art::ArtImage* image = _art.ui->Find(name);
  if (!image) {
    Platform::Log::Warning("{} no image '{}'", _look.whoHas, name);
    return nullptr;
  }
  return UiCommon::SpriteOf(*image);
}

Eng::SpritePtr UiLayout::Panel(int w, int h, float radius) { return Panel(w, h, radius, _look.panel.border); }

Eng::SpritePtr UiLayout::Panel(int w, int h, float radius, Color border) {
  // A copy, so the other border applies to this panel alone and _look keeps its own.
  HudShapes::Style s = _look.panel;
  s.border = border;
  return Sprite(HudShapes::RoundedRect(w, h, radius, s));
}

Eng::Text* UiLayout::Label(Eng::Node* n, int size, Color color, const std::string& text, bool bold) {
  auto* t = n->AddComponent<Eng::Text>();
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->richText = false;
  t->SetText(text);
  return t;
}

Eng::Text* UiLayout::Banner(Eng::Node* n, int size, const std::string& text, Color rim) {
  Eng::Text* t = Label(n, size, Color::White(), text);
  // Rim and shadow grow with the font: size 112 gives a rim of 8 and a shadow 7 below. The float
  // divisors keep fractions that integer division would drop.
  t->outlineWidth = size / 14.f;
  t->outlineColor = rim;
  if (_look.bannerShadow) {
    t->shadowOffset = {0, -size / 16.f};
    t->shadowColor = {0.2f, 0.1f, 0.35f, 0.45f};
  }
  return t;
}

Eng::Button* UiLayout::Button(Eng::Node* n, const std::string& sound) {
  const auto& r = n->Rect();
  // Stretched buttons take their size from their parent; the fixed ones may be too small to hit.
  const bool fixed = r.anchorMin == r.anchorMax;
  // One short side is enough: 200 x 100 gets an area of 200 x 144. A larger button gets no touch
  // image here, so the caller must give `n` a raycast target.
  if (fixed && (r.sizeDelta.x < kMinTouchTarget || r.sizeDelta.y < kMinTouchTarget)) {
    const Vector2 area{std::max(r.sizeDelta.x, kMinTouchTarget), std::max(r.sizeDelta.y, kMinTouchTarget)};
    Image(At("TouchArea", n, {0.5f, 0.5f}, {0, 0}, area), nullptr, Color::Clear(), true);
  }
  auto* b = n->AddComponent<Eng::Button>();
  n->AddComponent<ButtonBubbleAnimation>();
  n->AddComponent<ButtonPressedEventEmitter>(sound);
  return b;
}

Eng::Button* UiLayout::CaptionButton(Eng::Node* n, const std::string& sound, Color fill, Color rim,
                                     const std::string& text, int textSize, Eng::Text** caption) {
  const Vector2 size = n->Rect().sizeDelta;
  HudShapes::Style s;
  s.fill = fill;
  s.border = Color::White();
  s.borderWidth = 6;
  s.gloss = 0.35f;
  s.dropShadow = 8;
  Image(n,
        Sprite(HudShapes::RoundedRect(static_cast<int>(size.x), static_cast<int>(size.y), size.y * 0.4f, s)),
        Color::White(), true);
  Eng::Button* b = Button(n, sound);
  Eng::Text* t = Banner(Inset("Caption", n, kTextMargin), textSize, text, rim);
  if (caption) *caption = t;
  return b;
}

Eng::Node* UiLayout::Notice(Eng::Node* parent, Eng::Text** label) {
  Eng::Node* notice = At("Notice", parent, {0.5f, 0.5f}, {0, 0}, {760, 150});
  HudShapes::Style s;
  s.fill = {0.2f, 0.12f, 0.36f, 0.92f};
  s.border = Color::White();
  s.borderWidth = 5;
  // Image leaves raycast off by default, so the box itself takes no touches.
  Image(notice, Sprite(HudShapes::RoundedRect(760, 150, 60, s)));
  Eng::Text* t = Label(Fill("Text", notice), 60, Color::White());
  if (label) *label = t;
  notice->SetActive(false);
  return notice;
}

Eng::Button* UiLayout::CloseButton(Eng::Node* parent, Vector2 pos) {
  // Anchored to the corner with its pivot in the middle, so `pos` places the centre of the circle;
  // negative x and y move it into the parent.
  Eng::Node* n = Rect("ButtonClose", parent, {1, 1}, {1, 1}, {0.5f, 0.5f}, pos, {120, 120});
  HudShapes::Style s;
  s.fill = Palette::kRed;
  s.border = Color::White();
  s.borderWidth = 7;
  s.gloss = 0.35f;
  s.dropShadow = 6;
  Image(n, Sprite(HudShapes::Circle(120, s)), Color::White(), true);
  // At 120 units the circle is below kMinTouchTarget, so Button adds a 144 x 144 touch area.
  Eng::Button* b = Button(n, "close");
  for (float angle : {45.f, -45.f}) {
    Eng::Node* bar = At("Bar", n, {0.5f, 0.5f}, {0, 0}, {64, 14});
    bar->SetLocalRotation(angle);
    Image(bar, Sprite(HudShapes::RoundedRect(64, 14, 7, {})));
  }
  return b;
}

}  // namespace Tessel
