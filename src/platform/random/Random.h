#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

class IRandom {
 public:
  virtual ~IRandom() = default;
  // An integer in [min, maxExclusive); min when the range is empty.
  virtual int Range(int min, int maxExclusive) = 0;
  // A real in [0, 1].
  virtual float Value() = 0;
};

// xoshiro256** seeded by splitmix64: the same seed gives the same run on every machine.
class SeededRandom final : public IRandom {
 public:
  explicit SeededRandom(std::uint64_t seed);
  int Range(int min, int maxExclusive) override;
  float Value() override;
  std::uint64_t Next();

 private:
  std::uint64_t _s[4];
};

// Plays back given values for tests; Range takes the next integer clamped into its range.
class ScriptedRandom final : public IRandom {
 public:
  ScriptedRandom(std::vector<int> ranges, std::vector<float> values = {});
  int Range(int min, int maxExclusive) override;
  float Value() override;

 private:
  std::vector<int> _ranges;
  std::vector<float> _values;
  std::size_t _nextRange = 0;
  std::size_t _nextValue = 0;
};

// The rules' stream, where the rules reach it; a run's mode installs RandomStreams::rules. Nothing
// outside the rules draws from it. Seeded from the time until replaced.
class Random {
 public:
  static IRandom& Get();
  static void Set(std::shared_ptr<IRandom> random);
  static void Seed(std::uint64_t seed) { Set(std::make_shared<SeededRandom>(seed)); }
  static int Range(int min, int maxExclusive) { return Get().Range(min, maxExclusive); }
  static float Value() { return Get().Value(); }
};

}  // namespace Platform
