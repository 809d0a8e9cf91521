/*
 * Recognises a quick three-finger tap from successive touch lists, keeping its state between calls
 * until no finger is held.
 */
#include "platform/engine/Touch.h"

#include <algorithm>

namespace Platform::Engine {

bool ThreeFingerTap::Feed(const std::vector<Touch>& touches, double time, float slop) {
  std::size_t present = 0, held = 0;
  for (const Touch& t : touches) {
    if (t.fingerId == -1) continue;
    if (t.phase == TouchPhase::Began) {
      if (!_tracking) {
        _tracking = true;
        _spoiled = false;
        _start = time;
        _peak = 0;
        _starts.clear();
      }
      _starts[t.fingerId] = t.position;
    }
    if (auto it = _starts.find(t.fingerId); it != _starts.end() && (t.position - it->second).Length() > slop)
      _spoiled = true;
    if (t.phase == TouchPhase::Canceled) _spoiled = true;
    ++present;
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ++held;
  }
  if (!_tracking) return false;
  // Fingers ending in this call still count as present; a fourth finger raises the peak and rules
  // the tap out.
  _peak = std::max(_peak, present);
  // A spoiled gesture also stays tracked until here.
  if (held > 0) return false;
  _tracking = false;
  return _peak == 3 && !_spoiled && time - _start <= kMaxSeconds;
}

}  // namespace Platform::Engine
