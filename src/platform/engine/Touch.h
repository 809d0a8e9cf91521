#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/math/Vector.h"

namespace Platform::Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// A finger, or the left mouse button (fingerId -1) when no finger is down. Positions are screen
// pixels, origin top left, y down.
struct Touch {
  std::int64_t fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

// Three fingers put down together and lifted again soon, without sliding: a gesture no game touch
// makes by accident.
class ThreeFingerTap {
 public:
  static constexpr double kMaxSeconds = 0.6;

  // Fed each frame's touches (the mouse is no finger); true on the frame the last finger lifts
  // after such a tap. `slop` is how far, in pixels, a finger may slide.
  bool Feed(const std::vector<Touch>& touches, double time, float slop);

 private:
  bool _tracking = false;
  bool _spoiled = false;
  double _start = 0;
  std::size_t _peak = 0;
  std::map<std::int64_t, Vector2> _starts;
};

}  // namespace Platform::Engine
