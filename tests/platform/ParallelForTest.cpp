#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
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

// Every call runs on the shared pool's workers and the caller, however many calls there are, and a
// call made from each worker at once (all of them busy) still finishes.
TEST(ParallelForTest, CallsShareThePoolAndFinishFromInsideIt) {
  auto& pool = Platform::ThreadPool::Shared();
  std::mutex mutex;
  // The kernel's thread ids: a library's may be reused by the next thread started.
  std::set<pid_t> seen;
  const auto note = [&](std::size_t) {
    std::lock_guard lock(mutex);
    seen.insert(gettid());
  };
  for (int call = 0; call < 20; ++call) ParallelFor(64, note);
  EXPECT_LE(seen.size(), pool.WorkerCount() + 1);

  std::atomic<int> runs{0};
  std::vector<Platform::Task<void>> outer;
  for (std::size_t w = 0; w < pool.WorkerCount() + 1; ++w)
    outer.push_back(pool.Async([&] { ParallelFor(32, [&](std::size_t) { ++runs; }); }));
  for (auto& task : outer) task.Get();
  EXPECT_EQ(runs, 32 * static_cast<int>(outer.size()));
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
