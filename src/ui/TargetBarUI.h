#pragma once

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace Tessel {

// The stage target as a bar that fills from the left: round ends, and a body between them that
// stretches, so that a short fill keeps its shape. Full, it turns from gold to green.
class TargetBarUI final : public Platform::Engine::Component {
 public:
  struct Parts {
    // The track's width and height, in canvas units.
    float width = 0, height = 0;
    // Round end pieces (height x height) and the stretched body, all children of the track.
    Platform::Engine::Image* start = nullptr;
    Platform::Engine::Image* body = nullptr;
    Platform::Engine::Image* end = nullptr;
  };

  explicit TargetBarUI(Parts parts);

  // Clamped to 0..1; 0 shows an empty track.
  void SetProgress(float progress);
  float Progress() const { return _progress; }

 private:
  Parts _p;
  float _progress = -1;
};

}  // namespace Tessel
