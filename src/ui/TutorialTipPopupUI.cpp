#include "ui/TutorialTipPopupUI.h"

#include "platform/tween/Shortcuts.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

void TutorialTipPopupUI::Show(PowerupType type) {
  for (const auto& data : _datas)
    if (data.infoGroup) data.infoGroup->SetActive(false);
  for (const auto& data : _datas)
    if (data.type == type) {
      if (data.infoGroup) data.infoGroup->SetActive(true);
      break;
    }
  GetNode()->SetActive(true);
  Platform::Engine::Node* panel = Panel();
  Tw::Tweens::Kill(panel);
  panel->SetLocalScale({0, 0, 0});
  Tw::Scale(panel, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
}

void TutorialTipPopupUI::Hide() {
  Platform::Engine::Node* node = GetNode();
  Platform::Engine::Node* panel = Panel();
  Tw::Tweens::Kill(panel);
  // The same easing as for showing.
  Tw::Scale(panel, 0.f, kDuration)->SetEase(Tw::Ease::OutBack).OnComplete([node] { node->SetActive(false); });
}

}  // namespace Tessel
