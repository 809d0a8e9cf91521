#pragma once

#include <cstdint>
#include <memory>

#include "platform/random/Random.h"

namespace Platform {

// One random stream for each concern, all made from one seed. Each concern's stream starts from the
// seed mixed with a salt of its own, so what one concern draws, or how many concerns there are,
// never moves another's numbers. Made once by a run's mode and handed to each concern.
class RandomStreams {
 public:
  explicit RandomStreams(std::uint64_t seed);
  // A seed for a run that names none: the clock mixed with the system's entropy.
  static std::uint64_t FreshSeed();

  std::uint64_t Seed() const { return _seed; }
  // Every stream starts again from this seed, in place: the holders keep their streams.
  void Reseed(std::uint64_t seed);

  // Seeded with the seed itself, so that a seed deals the boards it always dealt.
  const std::shared_ptr<SeededRandom> rules = std::make_shared<SeededRandom>(0);
  // Fall jitter, combo captions, particles.
  const std::shared_ptr<SeededRandom> presentation = std::make_shared<SeededRandom>(0);
  // Which clip of a sound with several plays.
  const std::shared_ptr<SeededRandom> sound = std::make_shared<SeededRandom>(0);
  // The test ad network's fills.
  const std::shared_ptr<SeededRandom> ads = std::make_shared<SeededRandom>(0);
  // The spin wheel's prize and turns.
  const std::shared_ptr<SeededRandom> spin = std::make_shared<SeededRandom>(0);
  // The random gift's coins.
  const std::shared_ptr<SeededRandom> gift = std::make_shared<SeededRandom>(0);
  // The bots' choices: the sim's random policy and the game's autoplay.
  const std::shared_ptr<SeededRandom> bot = std::make_shared<SeededRandom>(0);

 private:
  std::uint64_t _seed = 0;
};

}  // namespace Platform
