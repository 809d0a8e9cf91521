#pragma once

#include <memory>
#include <vector>

#include "menus/MainMenuController.h"
#include "menus/SpinItems.h"
#include "platform/engine/Node.h"
#include "platform/random/Random.h"
#include "rules/LevelConfig.h"
#include "ui/UIController.h"

namespace Tessel::MainMenuScene {

// The main menu's interface on a new root canvas of the active scene, with its popups, and its
// controller. `loadScene` opens another scene by name; `spinItems` are the wheel's segments, and
// `spinRandom` chooses among them.
MainMenuController* Build(Platform::Engine::Scene& scene, const HudArt& art,
                          std::shared_ptr<LevelConfig> levelConfig, MainMenuController::SceneLoader loadScene,
                          std::vector<SpinItemConfig> spinItems,
                          std::shared_ptr<Platform::IRandom> spinRandom);

}  // namespace Tessel::MainMenuScene
