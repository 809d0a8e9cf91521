#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/math/Vector.h"
#include "scene/CameraAutoSize.h"

namespace Tessel {

class MainGameSharedData;

// Window and phone conventions of a scene: a change of the screen's shape lays the camera, the
// background and the board out again, and the back button (Escape on a desktop) only cancels: it
// closes the top popup, else cancels what the scene has open or armed, and only with nothing of
// that leaves the scene.
class SceneKeeper final : public Platform::Engine::Component {
 public:
  GameCore::CameraAutoSize* cameraAutoSize = nullptr;
  GameCore::SpriteBackgroundEnvelop* background = nullptr;
  std::weak_ptr<MainGameSharedData> sharedData;
  // The back button's first duty: closes the scene's top popup; false when none was open.
  std::function<bool()> closeTopPopup;
  // Its second: cancels what is open or armed on the scene itself; false when nothing was.
  std::function<bool()> cancel;
  // With nothing to close or cancel: what back does; empty: the game quits.
  std::function<void()> leave;

  void Start() override;
  void Update(float dt) override;
  // Fits everything to the current screen; running animations are completed first, so that every
  // tile ends on its cell of the new layout.
  void Relayout();

 private:
  void Back(Platform::Engine::Engine& engine);

  Platform::Vector2 _screen{};
};

}  // namespace Tessel
