#pragma once

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace Tessel {

// Base of the popups: the popup's own cover fades in to 0.7 while the panel scales in with an
// overshoot; hiding reverses both and deactivates the popup object.
class BasePopupUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.5f;
  static constexpr float kCoverAlpha = 0.7f;

  BasePopupUI(Platform::Engine::Image* imgCover, Platform::Engine::Node* transformPanel,
              float coverAlpha = kCoverAlpha)
      : _imgCover(imgCover), _transformPanel(transformPanel), _coverAlpha(coverAlpha) {}

  virtual void Show();
  virtual void Hide();
  // From Show until Hide: a popup on its way out is no longer open.
  bool IsOpen() const { return _open; }

 protected:
  // When the panel has scaled out: deactivates the popup object.
  virtual void OnHidden();

  Platform::Engine::Image* _imgCover;
  Platform::Engine::Node* _transformPanel;
  float _coverAlpha;

 private:
  bool _open = false;
};

}  // namespace Tessel
