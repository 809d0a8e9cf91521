#pragma once

#include "platform/engine/Engine.h"
#include "platform/math/Vector.h"

namespace GameCore {

// Reads the first touch (or the mouse) every frame and fires touch and drag signals in world units.
// A touch that starts over an interface element is left to the interface for its whole life.
class TouchSignalDispatcher final : public Platform::Engine::Component {
 public:
  enum class Source { Touch, Mouse };
  Source source = Source::Touch;
  float _dragThreshold = 0.1f;

  void Update(float dt) override;

  void OnTouchBegan(Platform::Vector2 p);
  void OnTouchMoved(Platform::Vector2 p);
  void OnTouchEnded(Platform::Vector2 p);
  void OnTouchCanceled(Platform::Vector2 p);

  bool IsTouching() const { return _isTouching; }
  bool IsDragging() const { return _isDragging; }

 private:
  void UpdateTouch(Platform::Engine::Engine& engine);
  void UpdateMouse(Platform::Engine::Engine& engine);

  bool _isTouching = false;
  bool _isDragging = false;
  Platform::Vector2 _startPosition;
  Platform::Vector2 _lastPosition;
};

}  // namespace GameCore
