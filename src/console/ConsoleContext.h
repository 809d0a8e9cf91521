#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/CommandRegistry.h"

namespace Platform::Engine {
class Engine;
}

namespace Tessel::Console {

// What the commands reach besides the game's own services (the locator, the signal hub, the memory
// cache): the engine, the console's own overlays, and what only the application knows.
struct ConsoleContext {
  Platform::Engine::Engine* engine = nullptr;
  const CommandRegistry* registry = nullptr;
  // A fresh data system over the data folder and the first scene, as at launch; none: not offered.
  std::function<void()> restart;
  // Every random stream of the run starts again from this seed; none: not offered.
  std::function<void(std::uint64_t)> reseed;
  std::function<void(bool)> showFps;
  std::function<bool()> fpsShown;
  // A PNG of the next frame drawn without the console.
  std::function<void(const std::string& path)> screenshot;
  // The line entered before the one running now.
  std::string previousLine;
};

// Each group of commands adds itself.
void AddPlayerCommands(CommandRegistry& registry, ConsoleContext& context);
void AddMatchCommands(CommandRegistry& registry, ConsoleContext& context);
void AddServiceCommands(CommandRegistry& registry, ConsoleContext& context);
void AddRunCommands(CommandRegistry& registry, ConsoleContext& context);

}  // namespace Tessel::Console
