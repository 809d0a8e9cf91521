/*
 * Chooses the camera's orthographic size from the screen's aspect and offers the resulting view
 * size through the locator, where the background scaler reads it to cover the view.
 */
#include "scene/CameraAutoSize.h"

#include <algorithm>
#include <memory>

#include "core/Locator.h"

namespace GameCore {

CameraAutoSize::CameraAutoSize(Platform::Engine::Camera* camera) : _camera(camera) {
  // The node owns the component; the locator only points at it.
  Locator<CameraAutoSize>::Set(std::shared_ptr<CameraAutoSize>(std::shared_ptr<void>(), this));
  Fit(camera ? camera->Aspect() : _defautPortraitAspect);
}

CameraAutoSize::~CameraAutoSize() {
  // Clears the entry only if it is still this sizer's, since a newer one may have replaced it.
  if (Locator<CameraAutoSize>::Instance().get() == this) Locator<CameraAutoSize>::Set(nullptr);
}

void CameraAutoSize::Fit(float aspect) {
  // Written as a negation so that NaN falls back too.
  if (!(aspect > 0)) aspect = _defautPortraitAspect;
  // An aspect of 0.45 gives 0.5625 / 0.45 * 9.6 = 12, so the width stays 10.8.
  float ortho = aspect < _defautPortraitAspect ? _defautPortraitAspect / aspect * _defaultPortraitOrthoSize
                                               : _defaultPortraitOrthoSize;
  if (_camera) _camera->orthoSize = ortho;
  _width = aspect * 2 * ortho;
  _height = 2 * ortho;
}

void SpriteBackgroundEnvelop::Envelop() {
  auto sizer = Locator<CameraAutoSize>::Instance();
  auto* sprite = GetNode() ? GetNode()->GetComponent<Platform::Engine::SpriteRenderer>() : nullptr;
  if (!sizer || !sprite) return;
  Platform::Vector2 size = sprite->Size();
  if (size.x <= 0 || size.y <= 0) return;
  // The larger ratio covers both axes; the smaller would leave a gap.
  float s = std::max(sizer->Width() / size.x, sizer->Height() / size.y);
  GetNode()->SetLocalScale({s, s, 1});
}

}  // namespace GameCore
