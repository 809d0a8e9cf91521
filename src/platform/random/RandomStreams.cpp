#include "platform/random/RandomStreams.h"

#include <chrono>
#include <random>
#include <string_view>

namespace Platform {
namespace {

// FNV-1a of the concern's name: a fixed salt that needs no table kept in step.
constexpr std::uint64_t Salt(std::string_view concern) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (char c : concern) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return h;
}

// One splitmix64 step over seed and salt, so that neighbouring seeds give unrelated streams.
std::uint64_t Salted(std::uint64_t seed, std::uint64_t salt) {
  std::uint64_t z = seed + salt + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

RandomStreams::RandomStreams(std::uint64_t seed) { Reseed(seed); }

std::uint64_t RandomStreams::FreshSeed() {
  std::random_device entropy;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return now ^ (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
}

void RandomStreams::Reseed(std::uint64_t seed) {
  _seed = seed;
  *rules = SeededRandom(seed);
  *presentation = SeededRandom(Salted(seed, Salt("presentation")));
  *sound = SeededRandom(Salted(seed, Salt("sound")));
  *ads = SeededRandom(Salted(seed, Salt("ads")));
  *spin = SeededRandom(Salted(seed, Salt("spin")));
  *gift = SeededRandom(Salted(seed, Salt("gift")));
  *bot = SeededRandom(Salted(seed, Salt("bot")));
}

}  // namespace Platform
