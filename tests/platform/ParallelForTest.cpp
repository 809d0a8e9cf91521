/*
 * Counts calls with atomics to check that each index runs once, that running calls do not
 * outnumber the requested threads, and that an exception reaches the caller only after the other
 * indices have run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/threads/ParallelFor.h"

using Platform::ParallelFor;

namespace {

TEST(ParallelForTest, RunsEveryIndexOnceWithAtMostTheThreadsAsked) {
  for (std::size_t threads : {0u, 1u, 3u}) {
    std::vector<std::atomic<int>> runs(200);
    std::atomic<int> busy{0}, most{0};
    ParallelFor(
        runs.size(),
        [&](std::size_t i) {
          const int now = ++busy;
          // Raises most to now unless another thread stored more. A failed exchange reloads seen,
          // so the comparison is repeated with the newer value.
          for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          ++runs[i];
          --busy;
        },
        threads);
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << "index " << i;
    // Zero names no number of threads, so there is no bound to compare with.
    if (threads > 0) {
      EXPECT_LE(most, static_cast<int>(threads));
    }
  }
  ParallelFor(0, [](std::size_t) { FAIL() << "nothing to run"; });
}

TEST(ParallelForTest, AFailureIsRethrownAfterTheOtherIndicesRan) {
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(
                   50,
                   [&](std::size_t i) {
                     ++ran;
                     if (i == 7) throw std::runtime_error("seven");
                   },
                   4),
               std::runtime_error);
  EXPECT_EQ(ran, 50);
}

}  // namespace
