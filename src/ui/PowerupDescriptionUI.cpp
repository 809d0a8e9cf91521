/*
 * Fills and slides the strip that explains a powerup. Show looks the type up, sets picture and
 * text, then tweens the node down; Hide tweens it back to 0 and deactivates it at the end.
 */
#include "ui/PowerupDescriptionUI.h"

#include "platform/log/Log.h"
#include "platform/tween/Shortcuts.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

void PowerupDescriptionUI::Show(PowerupType type) {
  const PowerupDescription* found = nullptr;
  for (const auto& d : _descriptions)
    if (d.type == type) {
      found = &d;
      break;
    }
  if (!found) {
    Platform::Log::Error("Something is wrong!");
    return;
  }
  if (_imgPowerup) _imgPowerup->sprite = found->spr;
  if (_text) _text->SetText(found->text);
  if (!_rt) return;
  // A hide still sliding out would deactivate the strip when it ends: stop it first.
  Tw::Tweens::Kill(_rt);
  // A strip 200 high, for example, ends at -50 - 200 = -250.
  Tw::AnchorPosY(_rt, -50 - _rt->Size().y, kDuration);
  _rt->SetActive(true);
}

void PowerupDescriptionUI::Hide() {
  if (!_rt) return;
  Tw::Tweens::Kill(_rt);
  Platform::Engine::Node* rt = _rt;
  Tw::AnchorPosY(_rt, 0, kDuration)->OnComplete([rt] { rt->SetActive(false); });
}

}  // namespace Tessel
