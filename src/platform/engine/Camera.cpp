#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"

namespace Platform::Engine {

// The camera shows the screen less its insets; what lies beyond is the background colour.
float Camera::Aspect() const {
  return Space::SafeHeight() > 0 ? Space::SafeWidth() / Space::SafeHeight() : 1;
}

Vector2 Camera::ScreenToWorld(Vector2 screen) const {
  return Space::ScreenToWorld(screen, orthoSize, position);
}

Vector2 Camera::WorldToScreen(Vector2 world) const {
  return Space::WorldToScreen(world, orthoSize, position);
}

}  // namespace Platform::Engine
