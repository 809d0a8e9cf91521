#include "ui/TargetBarUI.h"

#include <algorithm>

#include "ui/UiPalette.h"

namespace Tessel {

TargetBarUI::TargetBarUI(Parts parts) : _p(parts) { SetProgress(0); }

void TargetBarUI::SetProgress(float progress) {
  progress = std::clamp(progress, 0.f, 1.f);
  if (progress == _progress) return;
  _progress = progress;
  const float h = _p.height;
  // The two ends alone already show a little progress: the fill grows from there.
  const float w = h + (_p.width - h) * progress;
  const Platform::Color color = progress >= 1 ? Palette::kGreen : Palette::kGold;
  const bool shown = progress > 0;
  for (Platform::Engine::Image* piece : {_p.start, _p.body, _p.end}) {
    if (!piece) continue;
    piece->color = color;
    piece->GetNode()->SetActive(shown);
  }
  if (_p.body) {
    _p.body->GetNode()->SetAnchoredPosition({h / 2, 0});
    _p.body->GetNode()->SetSize({w - h, h});
  }
  if (_p.end) _p.end->GetNode()->SetAnchoredPosition({w - h / 2, 0});
}

}  // namespace Tessel
