#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/random/Random.h"

namespace TestSupport {

// A stream handed to the code under test once, whose draws a test may then script (Use): seeded
// until it does.
class SwitchableRandom final : public Platform::IRandom {
 public:
  explicit SwitchableRandom(std::uint64_t seed) : _random(std::make_shared<Platform::SeededRandom>(seed)) {}
  void Use(std::shared_ptr<Platform::IRandom> random) { _random = std::move(random); }
  int Range(int min, int maxExclusive) override { return _random->Range(min, maxExclusive); }
  float Value() override { return _random->Value(); }

 private:
  std::shared_ptr<Platform::IRandom> _random;
};

}  // namespace TestSupport
