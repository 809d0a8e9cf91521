#include "ui/TextScoreUI.h"

namespace Tessel {

namespace Eng = Platform::Engine;

void TextScoreUI::SetText(const std::string& text) {
  if (_textScore) _textScore->SetText(text);
  if (_textScoreUnder) _textScoreUnder->SetText(text);
}

const std::string& TextScoreUI::GetText() const {
  static const std::string kEmpty;
  return _textScore ? _textScore->GetText() : kEmpty;
}

TextScoreUI* TextScoreUI::Create(Eng::Scene& scene, Style style, Platform::Vector3 position,
                                 Eng::Node* parent) {
  const bool large = style == Style::Large;
  Eng::Node* root = scene.CreateNode(large ? "TextScoreLarge" : "TextScoreSmall", parent);
  root->SetPosition(position);
  // World text: one text pixel is 1/100 of a world unit at scale 1.
  auto label = [&](const char* name, Platform::Color color, Platform::Vector3 offset) {
    Eng::Node* n = scene.CreateNode(name, root);
    n->SetLocalPosition(offset);
    auto* t = n->AddComponent<Eng::Text>();
    t->fontSize = large ? 96 : 62;
    t->bold = true;
    t->richText = false;
    t->color = color;
    t->outlineWidth = large ? 5 : 4;
    t->outlineColor = {0.35f, 0.16f, 0.45f, 1};
    return t;
  };
  // The under label is drawn first, a little lower: a cheap raised look.
  Eng::Text* under = label("Under", {0.55f, 0.25f, 0.62f, 1}, {0.03f, large ? -0.07f : -0.045f, 0});
  Eng::Text* top =
      label("Score", large ? Platform::Color{1.f, 0.86f, 0.25f, 1} : Platform::Color::White(), {0, 0, 0});
  return root->AddComponent<TextScoreUI>(top, under);
}

}  // namespace Tessel
