#include "ui/TextScoreUI.h"

#include <algorithm>
#include <cmath>

namespace Tessel {

namespace Eng = Platform::Engine;
using Platform::Vector2;

TextScoreUI::~TextScoreUI() { Forget(); }

void TextScoreUI::OnDestroy() { Forget(); }

void TextScoreUI::Forget() {
  if (!_readable) return;
  std::erase(Readable(), this);
  _readable = false;
}

std::vector<TextScoreUI*>& TextScoreUI::Readable() {
  static std::vector<TextScoreUI*> live;
  return live;
}

void TextScoreUI::SetText(const std::string& text) {
  if (_textScore) _textScore->SetText(text);
  if (_textScoreUnder) _textScoreUnder->SetText(text);
}

const std::string& TextScoreUI::GetText() const {
  static const std::string kEmpty;
  return _textScore ? _textScore->GetText() : kEmpty;
}

void TextScoreUI::KeepReadable(Bounds bounds) {
  static unsigned long next = 0;
  _bounds = bounds;
  _order = ++next;
  if (!_readable) Readable().push_back(this);
  _readable = true;
  LateUpdate(0);
}

Vector2 TextScoreUI::Size() const {
  const float scale = GetNode() ? std::abs(GetNode()->LocalScale().x) : 1;
  const auto chars = static_cast<float>(std::max<std::size_t>(1, GetText().size()));
  return {_glyphSize.x * chars * scale, _glyphSize.y * scale};
}

Vector2 TextScoreUI::Centre() const {
  const Platform::Vector3 p = GetNode() ? GetNode()->Position() : Platform::Vector3{};
  return {p.x + _nudge.x, p.y + _nudge.y};
}

float TextScoreUI::Alpha() const { return _textScore ? _textScore->color.a : 1; }

void TextScoreUI::SetAlpha(float alpha) {
  for (Eng::Text* t : {_textScore, _textScoreUnder})
    if (t) t->color.a = alpha;
}

void TextScoreUI::LateUpdate(float) {
  if (!_readable || !GetNode()) return;
  const Vector2 size = Size();
  // Each overlap is resolved by whichever of the two scores comes to it first, along the axis where
  // it is smaller, so that none is left at the end of the frame.
  for (TextScoreUI* other : Readable()) {
    if (other == this || !other->GetNode() || !other->GetNode()->ActiveInHierarchy()) continue;
    const Vector2 a = Centre(), b = other->Centre(), bs = other->Size();
    const float dx = (size.x + bs.x) / 2 - std::abs(a.x - b.x);
    const float dy = (size.y + bs.y) / 2 - std::abs(a.y - b.y);
    if (dx <= 0 || dy <= 0) continue;
    const float pushX = a.x < b.x || (a.x == b.x && _order < other->_order) ? -dx : dx;
    // A score at a side of the view can only make way upwards or downwards.
    const bool sideways =
        dx < dy && a.x + pushX - size.x / 2 >= _bounds.left && a.x + pushX + size.x / 2 <= _bounds.right;
    if (sideways)
      _nudge.x += pushX;
    else
      _nudge.y += a.y < b.y || (a.y == b.y && _order < other->_order) ? -dy : dy;
  }
  const Platform::Vector3 p = GetNode()->Position();
  const float halfWidth = std::min(size.x / 2, (_bounds.right - _bounds.left) / 2);
  _nudge.x = std::clamp(p.x + _nudge.x, _bounds.left + halfWidth, _bounds.right - halfWidth) - p.x;
  const float top = p.y + _nudge.y + size.y / 2;
  SetAlpha(std::clamp((_bounds.ceiling - top) / kFadeDistance, 0.f, 1.f));
  const float scale = GetNode()->LocalScale().x;
  if (_content && scale != 0) _content->SetLocalPosition({_nudge.x / scale, _nudge.y / scale, 0});
}

TextScoreUI* TextScoreUI::Create(Eng::Scene& scene, Style style, Platform::Vector3 position,
                                 Eng::Node* parent) {
  const bool large = style == Style::Large;
  Eng::Node* root = scene.CreateNode(large ? "TextScoreLarge" : "TextScoreSmall", parent);
  root->SetPosition(position);
  Eng::Node* content = scene.CreateNode("Content", root);
  // Small scores fit inside their tile, so that the scores of neighbouring tiles stay apart.
  const int fontSize = large ? 96 : 46;
  // World text: one text pixel is 1/100 of a world unit at scale 1.
  auto label = [&](const char* name, Platform::Color color, Platform::Vector3 offset) {
    Eng::Node* n = scene.CreateNode(name, content);
    n->SetLocalPosition(offset);
    auto* t = n->AddComponent<Eng::Text>();
    t->fontSize = fontSize;
    t->bold = true;
    t->richText = false;
    t->color = color;
    t->outlineWidth = large ? 5 : 4;
    t->outlineColor = {0.35f, 0.16f, 0.45f, 1};
    // Above the bursts' shards and flashes.
    t->sortingOrder = 8;
    return t;
  };
  // The under label is drawn first, a little lower: a cheap raised look.
  Eng::Text* under = label("Under", {0.55f, 0.25f, 0.62f, 1}, {0.03f, large ? -0.07f : -0.045f, 0});
  Eng::Text* top =
      label("Score", large ? Platform::Color{1.f, 0.86f, 0.25f, 1} : Platform::Color::White(), {0, 0, 0});
  // A bold digit with its rim, in world units; the height is the line's.
  const Vector2 glyph{fontSize * 0.74f / 100, fontSize * 1.1f / 100};
  return root->AddComponent<TextScoreUI>(content, top, under, glyph);
}

}  // namespace Tessel
