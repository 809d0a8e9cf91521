#pragma once

#include "platform/engine/Node.h"
#include "scene/MainGameController.h"

namespace Tessel::GameScenes {

inline constexpr const char* kMainGame = "MainGame";
inline constexpr const char* kMainMenu = "MainMenu";
// The node that carries the game scene's controller.
inline constexpr const char* kControllerNode = "MainGameController";

// The game scene's controller, for tests and tools: found in the active scene after it was built.
MainGameController* FindController(Platform::Engine::Scene& scene);

}  // namespace Tessel::GameScenes
