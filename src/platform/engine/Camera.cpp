#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"

namespace Platform::Engine {

// The camera shows the screen less its insets; what lies beyond is the background colour.
float Camera::Aspect() const {
  return Space::SafeHeight() > 0 ? Space::SafeWidth() / Space::SafeHeight() : 1;
}

Vector2 Camera::ScreenToWorld(Vector2 screen) const {
  float k = Space::SafeHeight() / (2 * orthoSize);
  const Vector2 c = Space::SafeCenter();
  return {(screen.x - c.x) / k + position.x, (c.y - screen.y) / k + position.y};
}

Vector2 Camera::WorldToScreen(Vector2 world) const {
  float k = Space::SafeHeight() / (2 * orthoSize);
  const Vector2 c = Space::SafeCenter();
  return {(world.x - position.x) * k + c.x, c.y - (world.y - position.y) * k};
}

}  // namespace Platform::Engine
