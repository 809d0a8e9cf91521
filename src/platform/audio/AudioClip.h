#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Audio {

inline constexpr int kSampleRate = 44100;

// Mono PCM, samples in -1..1.
struct AudioClip {
  std::string name;
  int sampleRate = kSampleRate;
  std::vector<float> samples;

  float Seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};

using ClipRef = std::shared_ptr<const AudioClip>;

// Set from any thread to cut a rendering short.
using StopFlag = std::shared_ptr<const std::atomic<bool>>;
inline bool Stopped(const StopFlag& stop) { return stop && stop->load(std::memory_order_relaxed); }

struct Levels {
  float peak = 0;
  float rms = 0;
};
Levels Measure(const AudioClip& clip);

}  // namespace Platform::Audio
