#pragma once

#include "platform/engine/Engine.h"

namespace GameCore {

// Fits the orthographic game camera to the screen: a screen narrower than the reference aspect sees
// more height, never less width. Registers itself in the locator while it lives.
class CameraAutoSize final : public Platform::Engine::Component {
 public:
  // Fits at once, using the camera's aspect.
  explicit CameraAutoSize(Platform::Engine::Camera* camera);
  ~CameraAutoSize() override;

  // Fits to a given aspect (width over height); also called again when the window changes shape.
  void Fit(float aspect);

  float Width() const { return _width; }
  float Height() const { return _height; }
  float Left() const { return -_width / 2; }
  float Right() const { return _width / 2; }
  float Top() const { return _height / 2; }
  float Bottom() const { return -_height / 2; }
  float Ratio() const { return _width / _height; }
  float OrthoSize() const { return _height / 2; }

  Platform::Engine::Camera* _camera = nullptr;
  float _defautPortraitAspect = 0.5625f;
  float _defaultPortraitOrthoSize = 9.6f;

 private:
  float _width = 0;
  float _height = 0;
};

// Scales its node's sprite so that it covers the whole view, cropped on one axis.
class SpriteBackgroundEnvelop final : public Platform::Engine::Component {
 public:
  // Reads the locator's camera sizer, so that one must exist already.
  void Envelop();
  void Start() override { Envelop(); }
};

}  // namespace GameCore
