/*
 * Turns the raw input of each frame into signals with world positions. Update picks the touch or
 * the mouse path, and both convert the screen point and feed the same OnTouch methods. Those share
 * the start point, the last point and the touching and dragging flags, which decide whether a
 * release is reported as a plain touch or as the end of a drag.
 */
#include "scene/TouchSignalDispatcher.h"

#include "core/SignalHub.h"
#include "core/TouchSignals.h"

namespace GameCore {

namespace Eng = Platform::Engine;

void TouchSignalDispatcher::Update(float) {
  Eng::Engine* engine = Eng::Engine::Current();
  if (!engine) return;
  if (source == Source::Mouse)
    UpdateMouse(*engine);
  else
    UpdateTouch(*engine);
}

void TouchSignalDispatcher::UpdateTouch(Eng::Engine& engine) {
  const Eng::Input& input = engine.GetInput();
  if (input.TouchCount() == 0) return;
  const Eng::Touch& touch = input.GetTouch(0);
  // Tested only while no touch is being followed, so a drag that began on the board goes on when
  // it passes over an interface element.
  if (!_isTouching && engine.IsOverInterface(touch.position)) return;
  Platform::Vector2 p = engine.MainCamera().ScreenToWorld(touch.position);
  switch (touch.phase) {
    case Eng::TouchPhase::Began:
      OnTouchBegan(p);
      break;
    case Eng::TouchPhase::Moved:
      OnTouchMoved(p);
      break;
    case Eng::TouchPhase::Ended:
      OnTouchEnded(p);
      break;
    case Eng::TouchPhase::Canceled:
      OnTouchCanceled(p);
      break;
    case Eng::TouchPhase::Stationary:
      break;
  }
}

void TouchSignalDispatcher::UpdateMouse(Eng::Engine& engine) {
  const Eng::Input& input = engine.GetInput();
  Platform::Vector2 screen = input.MousePosition();
  if (!_isTouching && engine.IsOverInterface(screen)) return;
  Platform::Vector2 p = engine.MainCamera().ScreenToWorld(screen);
  if (input.MouseButtonDown(0))
    OnTouchBegan(p);
  else if (input.MouseButtonUp(0))
    OnTouchEnded(p);
  else if (_isTouching)
    OnTouchMoved(p);
}

void TouchSignalDispatcher::OnTouchBegan(Platform::Vector2 p) {
  _isTouching = true;
  _startPosition = p;
  _lastPosition = p;
  SignalHub::Fire(TouchBeganSignal(p));
}

void TouchSignalDispatcher::OnTouchMoved(Platform::Vector2 p) {
  // A press that began over the interface never set the flag, so sliding off it onto the board
  // starts nothing.
  if (!_isTouching) return;
  // With the threshold at 0.1, moving from x = 0 to 0.05 fires nothing, then 0.12 fires DragBegan
  // with a delta of 0.07. Once dragging, a return to 0.05 still fires DragMoved, as the distance
  // no longer matters.
  if ((p - _startPosition).Length() > _dragThreshold || _isDragging) {
    if (_isDragging) {
      SignalHub::Fire(DragMovedSignal(p, p - _lastPosition, _startPosition));
    } else {
      _isDragging = true;
      SignalHub::Fire(DragBeganSignal(p, p - _lastPosition, _startPosition));
    }
  }
  _lastPosition = p;
}

void TouchSignalDispatcher::OnTouchEnded(Platform::Vector2 p) {
  if (!_isTouching) return;
  _isTouching = false;
  if (_isDragging) {
    _isDragging = false;
    SignalHub::Fire(DragEndedSignal(p, p - _lastPosition, _startPosition));
  } else {
    SignalHub::Fire(TouchEndedSignal(p, p - _lastPosition, _startPosition));
  }
}

void TouchSignalDispatcher::OnTouchCanceled(Platform::Vector2 p) {
  SignalHub::Fire(TouchCanceledSignal(p, p - _lastPosition, _startPosition));
}

}  // namespace GameCore
