#pragma once

#include <string>

#include "platform/engine/Engine.h"
#include "platform/random/RandomStreams.h"

namespace Tessel::GameLaunch {

// Everything before the first frame: the outside services' clients, the ad layer's automatic start,
// the sound (rendered on a worker), the art, the scenes, and the start-up scene. A development run
// that names a game scene opens it directly, with the reduced start-up; any other named scene is
// opened by the full start-up in place of its own choice. Each concern gets its own stream of
// `streams`. False (with the reason logged) when a configuration file cannot be used or no scene
// has that name.
bool Start(Platform::Engine::Engine& engine, const Platform::RandomStreams& streams,
           const std::string& scene = {});

// The developer console's reset: a fresh data system and the first scene it chooses.
void Restart(Platform::Engine::Engine& engine);

// Before exit, while the engine still lives: analytics still queued are kept for the next launch.
void Shutdown();

}  // namespace Tessel::GameLaunch
