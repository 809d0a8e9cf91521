#pragma once

#include "platform/engine/Components.h"

namespace Tessel {

// Press feedback: the button's node shrinks while pressed and springs back on release.
class ButtonBubbleAnimation : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.1f;

  explicit ButtonBubbleAnimation(float scaleDownValue = 0.9f) : _scaleDownValue(scaleDownValue) {}

  // Takes the resting scale from the node and listens to the node's button, if it has one.
  void Start() override;
  void OnDestroy() override;

  void OnPointerDown();
  void OnPointerUp();

  float DefaultScale() const { return _defaultScale; }
  float PressedScale() const { return _pressedScale; }

 private:
  void Init();

  float _scaleDownValue;
  float _defaultScale = 1;
  float _pressedScale = 0.9f;
  bool _initialized = false;
  int _downId = 0, _upId = 0;
};

}  // namespace Tessel
