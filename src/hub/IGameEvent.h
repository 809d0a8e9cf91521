#pragma once

#include <memory>

namespace GameCore {

// Marker for events: plain classes with public fields, each served by the handler registered for
// its exact runtime type.
class IGameEvent {
 public:
  virtual ~IGameEvent() = default;
};

using EventPtr = std::shared_ptr<IGameEvent>;

}  // namespace GameCore
