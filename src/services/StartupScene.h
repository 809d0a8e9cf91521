#pragma once

#include <memory>

#include "platform/art/TileArt.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Engine.h"
#include "services/Bootstrap.h"

namespace Tessel::StartupScene {

// The first scene of every launch; not meant to be opened by name.
inline constexpr const char* kName = "Startup";

// What it shows while the services come up: the game's background behind its name, the consent
// screen and the update popup (both hidden until a job shows them).
struct Look {
  std::shared_ptr<const Platform::Art::UiArt> ui;
};

void Register(Platform::Engine::Engine& engine, Look look, std::shared_ptr<const StartupKit> kit);

}  // namespace Tessel::StartupScene
