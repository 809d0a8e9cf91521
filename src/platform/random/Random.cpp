#include "platform/random/Random.h"

#include <algorithm>
#include <stdexcept>

namespace Platform {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

SeededRandom::SeededRandom(std::uint64_t seed) {
  // SplitMix advances the local seed on each pass, so the four words differ even for seed 0; an
  // all-zero state would make Next return 0 forever.
  for (auto& s : _s) s = SplitMix(seed);
}

std::uint64_t SeededRandom::Next() {
  const std::uint64_t result = Rotl(_s[1] * 5, 7) * 9;
  const std::uint64_t t = _s[1] << 17;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 45);
  return result;
}

SeededRandom::State SeededRandom::GetState() const { return {_s[0], _s[1], _s[2], _s[3]}; }

void SeededRandom::SetState(const State& state) {
  if (state == State{}) throw std::invalid_argument("a random state of all zeros");
  for (std::size_t i = 0; i < state.size(); ++i) _s[i] = state[i];
}

int SeededRandom::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened before subtracting: INT_MIN to INT_MAX spans 4294967295, more than an int holds.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do {
    r = Next();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float SeededRandom::Value() {
  // 24 random bits over 2^24 - 1, so both ends are reachable.
  return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

ScriptedRandom::ScriptedRandom(std::vector<int> ranges, std::vector<float> values)
    : _ranges(std::move(ranges)), _values(std::move(values)) {}

int ScriptedRandom::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // A script of {3, 8} plays 3, 8, 3 and so on; an empty range has already returned without using
  // up an entry.
  int v = _ranges.empty() ? min : _ranges[_nextRange++ % _ranges.size()];
  return std::clamp(v, min, maxExclusive - 1);
}

float ScriptedRandom::Value() {
  if (_values.empty()) return 0.0f;
  return std::clamp(_values[_nextValue++ % _values.size()], 0.0f, 1.0f);
}

}  // namespace Platform
