/*
 * Keeps the newest frame times in a fixed ring and ranks a sorted copy for the percentile.
 */
#include "console/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tessel::Console {

void FrameTimes::Add(double seconds) {
  _times[_next] = seconds;
  _next = (_next + 1) % kFrames;
  _count = std::min(_count + 1, kFrames);
}

// Adding kFrames keeps the unsigned sum from wrapping: with _next 5 and _count 3, At(0) reads slot
// 2.
double FrameTimes::At(std::size_t i) const { return _times[(_next + kFrames - _count + i) % kFrames]; }

double FrameTimes::Percentile99() const {
  if (_count == 0) return 0;
  std::vector<double> sorted;
  for (std::size_t i = 0; i < _count; ++i) sorted.push_back(At(i));
  std::sort(sorted.begin(), sorted.end());
  // For 240 frames the rank is ceil(237.6) = 238, read at index 237.
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(_count)));
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace Tessel::Console
