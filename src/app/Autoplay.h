#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/math/Vector.h"
#include "platform/random/Random.h"

namespace Platform::Engine {
class Engine;
}

namespace Tessel {

// A development player for soak runs: taps through the engine's own input path, like a finger.
// In a match it taps a group ("greedy": the largest, "random": any); elsewhere (menus, popups) it
// taps anywhere on the screen. Boards are placed for a 9:16 screen.
class Autoplay {
 public:
  enum class Style { Greedy, Random };
  // nullopt for a name that is neither "greedy" nor "random".
  static std::optional<Style> StyleNamed(const std::string& name);

  Autoplay(Style style, std::shared_ptr<Platform::IRandom> random);
  // Call once per frame, after the update phase.
  void Step(Platform::Engine::Engine& engine);

 private:
  Style _style;
  std::shared_ptr<Platform::IRandom> _random;
  int _frames = 0;
  std::optional<Platform::Vector2> _pressed;
};

}  // namespace Tessel
