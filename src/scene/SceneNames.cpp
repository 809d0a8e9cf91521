#include "scene/SceneNames.h"

namespace Tessel::GameScenes {

MainGameController* FindController(Platform::Engine::Scene& scene) {
  Platform::Engine::Node* node = scene.Find(kControllerNode);
  return node ? node->GetComponent<MainGameController>() : nullptr;
}

}  // namespace Tessel::GameScenes
