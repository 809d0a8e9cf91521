#pragma once

#include <array>
#include <cstddef>

namespace Tessel::Console {

// The lengths of the last frames, in seconds, for the frame-time graph.
class FrameTimes {
 public:
  static constexpr std::size_t kFrames = 240;

  void Add(double seconds);
  std::size_t Count() const { return _count; }
  // Oldest first; i < Count().
  double At(std::size_t i) const;
  double Last() const { return _count ? At(_count - 1) : 0; }
  // The time 99 of 100 frames stay within (nearest rank); 0 without frames.
  double Percentile99() const;

 private:
  std::array<double, kFrames> _times{};
  std::size_t _next = 0;
  std::size_t _count = 0;
};

}  // namespace Tessel::Console
