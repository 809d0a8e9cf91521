/*
 * Animates a popup with a cover fade and a panel scale that run side by side for the same
 * duration. When hiding, the end of the panel's tween deactivates the node through OnHidden.
 */
#include "ui/BasePopupUI.h"

#include "platform/tween/Shortcuts.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

void BasePopupUI::Show() {
  _open = true;
  GetNode()->SetActive(true);
  if (_imgCover) {
    // A show while a hide runs must not be undone by the hide's end.
    Tw::Tweens::Kill(_imgCover);
    _imgCover->color = {0, 0, 0, 0};
    Tw::Fade(_imgCover, _coverAlpha, kDuration);
  }
  if (_transformPanel) {
    Tw::Tweens::Kill(_transformPanel);
    _transformPanel->SetLocalScale({0, 0, 0});
    Tw::Scale(_transformPanel, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
  }
}

void BasePopupUI::Hide() {
  _open = false;
  if (_imgCover) {
    Tw::Tweens::Kill(_imgCover);
    Tw::Fade(_imgCover, 0.f, kDuration);
  }
  // Without a panel there is no scale tween to wait for, so OnHidden runs at once.
  if (!_transformPanel) {
    OnHidden();
    return;
  }
  Tw::Tweens::Kill(_transformPanel);
  Tw::Scale(_transformPanel, 0.f, kDuration)->SetEase(Tw::Ease::InBack).OnComplete([this] { OnHidden(); });
}

void BasePopupUI::OnHidden() { GetNode()->SetActive(false); }

}  // namespace Tessel
