#pragma once

#include <array>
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
  // The whole of the generator: a stream set to a state it had draws what it drew from there on.
  using State = std::array<std::uint64_t, 4>;

  explicit SeededRandom(std::uint64_t seed);
  int Range(int min, int maxExclusive) override;
  float Value() override;
  std::uint64_t Next();

  State GetState() const;
  // An all-zero state would draw zeros for ever; it is refused with std::invalid_argument.
  void SetState(const State& state);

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

}  // namespace Platform
