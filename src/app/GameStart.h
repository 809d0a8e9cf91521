#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/Engine.h"

namespace Tessel::GameStart {

// The data job's three steps, until the start-up sequence exists: a data system over plain JSON
// record files, loaded, registered in the locator.
void CreateDataSystem();

// "MainGame" when the saved match exists, else "MainMenu".
std::string FirstScene();

// Everything before the first frame: data system, configuration, art, the scenes, and the first of
// them (`firstScene` when given). False (with the reason logged) when a configuration file cannot
// be used or no scene has that name.
bool Start(Platform::Engine::Engine& engine, const std::string& firstScene = {});

}  // namespace Tessel::GameStart
