#include "ui/QuestionPopupUI.h"

#include "ui/UiLayout.h"

namespace Tessel {

namespace Eng = Platform::Engine;
using Platform::Color;
using namespace Palette;

QuestionPopupUI* QuestionPopupUI::Build(UiLayout& l, Eng::Node* root) {
  Eng::Node* node = l.Fill("QuestionPopup", root);
  Parts p;
  p.imgCover = l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 40}, {860, 640});
  p.transformPanel = panel;
  l.Image(panel, l.Panel(860, 640, 70), Color::White(), true);
  p.textTitle =
      l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-120, 110}), 72, "", kBorder);
  p.textInfo =
      l.Label(l.Rect("Info", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -190}, {-120, 150}), 46, kInk, "", false);
  p.textInfo->wrap = true;
  Eng::Node* yes = l.Rect("ButtonYes", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-190, 130}, {330, 150});
  p.buttonYes = l.CaptionButton(yes, "confirm_yes", kRed, {0.5f, 0.1f, 0.15f, 1}, "Yes", 70, &p.textYes);
  Eng::Node* no = l.Rect("ButtonNo", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {190, 130}, {330, 150});
  p.buttonNo = l.CaptionButton(no, "confirm_no", kGreen, kGreenDark, "No", 70, &p.textNo);
  auto* popup = node->AddComponent<QuestionPopupUI>(p);
  node->SetActive(false);
  return popup;
}

QuestionPopupUI::QuestionPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(std::move(parts)) {
  if (_p.buttonYes) _p.buttonYes->onClick.AddListener([this] { OnYesPressed(); });
  if (_p.buttonNo) _p.buttonNo->onClick.AddListener([this] { OnNoPressed(); });
}

void QuestionPopupUI::Ask(const Question& question, std::function<void()> onYes) {
  if (_p.textTitle) _p.textTitle->SetText(question.title);
  if (_p.textInfo) _p.textInfo->SetText(question.info);
  if (_p.textYes) _p.textYes->SetText(question.yes);
  if (_p.textNo) _p.textNo->SetText(question.no);
  _onYes = std::move(onYes);
  BasePopupUI::Show();
}

void QuestionPopupUI::OnYesPressed() {
  // Once: a second press while the popup closes does nothing more.
  if (!IsOpen()) return;
  Hide();
  auto onYes = std::move(_onYes);
  _onYes = nullptr;
  if (onYes) onYes();
}

void QuestionPopupUI::OnNoPressed() {
  if (!IsOpen()) return;
  _onYes = nullptr;
  Hide();
}

}  // namespace Tessel
