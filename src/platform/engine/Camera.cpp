/*
 * Converts between screen pixels and world units for an orthographic camera. Screen y grows
 * downward and world y upward, hence the flipped sign; the two conversions undo each other and
 * must change together.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"

namespace Platform::Engine {

float Camera::Aspect() const {
  auto& m = Space::Get();
  return m.screenHeight > 0 ? m.screenWidth / m.screenHeight : 1;
}

Vector2 Camera::ScreenToWorld(Vector2 screen) const {
  const auto& m = Space::Get();
  // Pixels per world unit: orthoSize is half the visible height, so 1000 pixels at orthoSize 5
  // give 100.
  float k = m.screenHeight / (2 * orthoSize);
  return {(screen.x - m.screenWidth / 2) / k + position.x, (m.screenHeight / 2 - screen.y) / k + position.y};
}

Vector2 Camera::WorldToScreen(Vector2 world) const {
  const auto& m = Space::Get();
  float k = m.screenHeight / (2 * orthoSize);
  return {(world.x - position.x) * k + m.screenWidth / 2, m.screenHeight / 2 - (world.y - position.y) * k};
}

}  // namespace Platform::Engine
