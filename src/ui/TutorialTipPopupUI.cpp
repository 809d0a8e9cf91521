/*
 * Shows the tip group of one powerup and scales the panel in and out. Each showing starts again
 * from the remembered layout position before it is raised.
 */
#include "ui/TutorialTipPopupUI.h"

#include "platform/engine/Space.h"
#include "platform/tween/Shortcuts.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

void TutorialTipPopupUI::Show(PowerupType type, std::optional<float> clearAbove) {
  for (const auto& data : _datas)
    if (data.infoGroup) data.infoGroup->SetActive(false);
  for (const auto& data : _datas)
    if (data.type == type) {
      if (data.infoGroup) data.infoGroup->SetActive(true);
      break;
    }
  Platform::Engine::Node* node = GetNode();
  node->SetActive(true);
  // From where the layout put it, so that one tutorial's placement does not carry over to the next.
  if (!_laidOut) _laidOut = node->AnchoredPosition();
  node->SetAnchoredPosition(*_laidOut);
  if (clearAbove) {
    // Node sizes are in canvas units, while positions and clearAbove are in world units.
    const float worldPerCanvas = Eng::Space::Get().canvasScale / Eng::Space::PixelsPerUnit();
    const Platform::Vector3 p = node->Position();
    const float bottom = p.y - node->Rect().pivot.y * node->Size().y * worldPerCanvas;
    // With the bottom at -3 and clearAbove at -2, the node moves up by 1, so its bottom lands
    // exactly on -2.
    if (bottom < *clearAbove) node->SetPosition({p.x, p.y + *clearAbove - bottom, p.z});
  }
  Platform::Engine::Node* panel = Panel();
  // A hide still running would deactivate the node when it ends.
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
