#pragma once

#include "platform/math/Vector.h"

namespace Platform::Engine {

struct SpaceMapping {
  float screenWidth = 1080, screenHeight = 1920;  // pixels
  float canvasScale = 1;                          // screen pixels per canvas unit
  // Screen pixels at each edge that the interface keeps clear (a notch, rounded corners, a home bar).
  float insetTop = 0, insetRight = 0, insetBottom = 0, insetLeft = 0;
  float orthoSize = 9.6f;  // camera half-height in world units
  Vector2 cameraPosition{};
};

// How canvas units and world units relate on the current screen: the canvas scales the reference
// layout to the screen, the camera maps the screen to the world. Both keep to the screen less its
// insets, so the board and the interface move out of a notch together. Set by the application each
// frame; without one, one canvas unit is 1/100 of a world unit around the origin.
class Space {
 public:
  using Mapping = SpaceMapping;
  static void Set(const Mapping& m) { _m = m; }
  static const Mapping& Get() { return _m; }

  // The screen less its insets, in screen pixels, and its centre (y down).
  static float SafeWidth() { return _m.screenWidth - _m.insetLeft - _m.insetRight; }
  static float SafeHeight() { return _m.screenHeight - _m.insetTop - _m.insetBottom; }
  static Vector2 SafeCenter() { return {_m.insetLeft + SafeWidth() / 2, _m.insetTop + SafeHeight() / 2}; }
  // A root canvas's rectangle in canvas units.
  static Vector2 SafeOrigin() { return {_m.insetLeft / _m.canvasScale, _m.insetBottom / _m.canvasScale}; }
  static Vector2 SafeSize() { return {SafeWidth() / _m.canvasScale, SafeHeight() / _m.canvasScale}; }

  static Vector2 CanvasToScreen(Vector2 c) {
    return {c.x * _m.canvasScale, _m.screenHeight - c.y * _m.canvasScale};
  }
  static Vector2 ScreenToCanvas(Vector2 s) {
    return {s.x / _m.canvasScale, (_m.screenHeight - s.y) / _m.canvasScale};
  }
  // Screen pixels have y down, origin at the top left.
  static float PixelsPerUnit() { return SafeHeight() / (2 * _m.orthoSize); }
  // Through a camera of this half-height at this position, centred on the screen less its insets.
  static Vector2 WorldToScreen(Vector2 w, float orthoSize, Vector2 camera) {
    const float k = SafeHeight() / (2 * orthoSize);
    const Vector2 c = SafeCenter();
    return {(w.x - camera.x) * k + c.x, c.y - (w.y - camera.y) * k};
  }
  static Vector2 ScreenToWorld(Vector2 s, float orthoSize, Vector2 camera) {
    const float k = SafeHeight() / (2 * orthoSize);
    const Vector2 c = SafeCenter();
    return {(s.x - c.x) / k + camera.x, (c.y - s.y) / k + camera.y};
  }
  static Vector2 WorldToScreen(Vector2 w) { return WorldToScreen(w, _m.orthoSize, _m.cameraPosition); }
  static Vector2 ScreenToWorld(Vector2 s) { return ScreenToWorld(s, _m.orthoSize, _m.cameraPosition); }
  static Vector2 CanvasToWorld(Vector2 c) { return ScreenToWorld(CanvasToScreen(c)); }
  static Vector2 WorldToCanvas(Vector2 w) { return ScreenToCanvas(WorldToScreen(w)); }

 private:
  static inline Mapping _m{};
};

}  // namespace Platform::Engine
