#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/math/Vector.h"
#include "platform/random/Random.h"
#include "rules/MatchReplay.h"

namespace Platform::Engine {
class Engine;
}

namespace Tessel {

class MainGameController;

// Plays a replay on screen, over a data folder whose saved match is the replay's start: each
// removal and powerup target is a tap through the engine's input path, once the board is still; a
// powerup is armed, a colour chosen and a continue taken by the handlers their buttons call.
class ReplayDriver {
 public:
  ReplayDriver(std::shared_ptr<const MatchReplay> replay, std::shared_ptr<Platform::SeededRandom> rules);
  // Call once per frame, after the update phase.
  void Step(Platform::Engine::Engine& engine);

  // Every input has been played.
  bool Done() const;

 private:
  // False while the input cannot be given yet.
  bool Give(MainGameController& controller, Platform::Engine::Engine& engine, const ReplayInput& input);
  void Tap(Platform::Engine::Engine& engine, Platform::Vector2 at);

  std::shared_ptr<const MatchReplay> _replay;
  std::shared_ptr<Platform::SeededRandom> _rules;
  std::size_t _next = 0;
  bool _begun = false;
  int _wait = 0;
  std::optional<Platform::Vector2> _pressed;
  int _held = 0;
  // The turn the given input must end, and how long it has taken.
  std::optional<int> _awaiting;
  int _awaitFrames = 0;
  std::optional<int> _colour;
  bool _stopped = false;
};

}  // namespace Tessel
