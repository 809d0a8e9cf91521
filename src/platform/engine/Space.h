#pragma once

#include "platform/math/Vector.h"

namespace Platform::Engine {

struct SpaceMapping {
  float screenWidth = 1080, screenHeight = 1920;  // pixels
  float canvasScale = 1;                          // screen pixels per canvas unit
  float orthoSize = 9.6f;                         // camera half-height in world units
  Vector2 cameraPosition{};
};

// How canvas units and world units relate on the current screen: the canvas scales the reference
// layout to the screen, the camera maps the screen to the world. Set by the application each
// frame; without one, one canvas unit is 1/100 of a world unit around the origin.
class Space {
 public:
  using Mapping = SpaceMapping;
  static void Set(const Mapping& m) { _m = m; }
  static const Mapping& Get() { return _m; }

  static Vector2 CanvasToScreen(Vector2 c) {
    return {c.x * _m.canvasScale, _m.screenHeight - c.y * _m.canvasScale};
  }
  static Vector2 ScreenToCanvas(Vector2 s) {
    return {s.x / _m.canvasScale, (_m.screenHeight - s.y) / _m.canvasScale};
  }
  // Screen pixels have y down, origin at the top left.
  static float PixelsPerUnit() { return _m.screenHeight / (2 * _m.orthoSize); }
  static Vector2 WorldToScreen(Vector2 w) {
    float k = PixelsPerUnit();
    return {(w.x - _m.cameraPosition.x) * k + _m.screenWidth / 2,
            _m.screenHeight / 2 - (w.y - _m.cameraPosition.y) * k};
  }
  static Vector2 ScreenToWorld(Vector2 s) {
    float k = PixelsPerUnit();
    return {(s.x - _m.screenWidth / 2) / k + _m.cameraPosition.x,
            (_m.screenHeight / 2 - s.y) / k + _m.cameraPosition.y};
  }
  static Vector2 CanvasToWorld(Vector2 c) { return ScreenToWorld(CanvasToScreen(c)); }
  static Vector2 WorldToCanvas(Vector2 w) { return ScreenToCanvas(WorldToScreen(w)); }

 private:
  static inline Mapping _m{};
};

}  // namespace Platform::Engine
