/*
 * Scales a button's node down on press and back on release, each replacing the tween that still
 * runs on the node. The resting scale is read once, so a quick second press cannot mistake a
 * half-shrunk node for a resting one.
 */
#include "ui/ButtonBubbleAnimation.h"

#include "platform/tween/Shortcuts.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

void ButtonBubbleAnimation::Init() {
  if (_initialized) return;
  _initialized = true;
  _defaultScale = GetNode()->LocalScale().x;
  // A resting scale of 1.2 with the factor 0.9 gives 1.08; y and z are taken to equal x.
  _pressedScale = _defaultScale * _scaleDownValue;
}

void ButtonBubbleAnimation::Start() {
  Init();
  if (auto* button = GetNode()->GetComponent<Platform::Engine::Button>()) {
    _downId = button->onPointerDown.AddListener([this] { OnPointerDown(); });
    _upId = button->onPointerUp.AddListener([this] { OnPointerUp(); });
  }
}

void ButtonBubbleAnimation::OnDestroy() {
  if (auto* button = GetNode()->GetComponent<Platform::Engine::Button>()) {
    if (_downId) button->onPointerDown.RemoveListener(_downId);
    if (_upId) button->onPointerUp.RemoveListener(_upId);
  }
  _downId = _upId = 0;
}

void ButtonBubbleAnimation::OnPointerDown() {
  Init();
  Tw::Tweens::Kill(GetNode());
  Tw::Scale(GetNode(), _pressedScale, kDuration);
}

void ButtonBubbleAnimation::OnPointerUp() {
  Init();
  Tw::Tweens::Kill(GetNode());
  Tw::Scale(GetNode(), _defaultScale, kDuration);
}

}  // namespace Tessel
