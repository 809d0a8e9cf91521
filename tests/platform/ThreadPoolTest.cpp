#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "platform/threads/ThreadPool.h"
#include "support/LogCapture.h"

using Platform::ThreadPool;

namespace {

TEST(ThreadPoolTest, OneWorkerRunsWorkOffTheCallerInOrder) {
  const auto caller = std::this_thread::get_id();
  // Needs no lock: the single worker alone writes it, and the caller reads it after WaitIdle.
  std::vector<int> order;
  std::atomic<bool> onCaller{false};
  {
    ThreadPool pool(1);
    for (int i = 0; i < 50; ++i) {
      pool.Enqueue([&, i] {
        onCaller = onCaller || std::this_thread::get_id() == caller;
        order.push_back(i);
      });
    }
    pool.WaitIdle();
    EXPECT_EQ(order.size(), 50u);
  }
  EXPECT_FALSE(onCaller);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPoolTest, AFailingItemIsLoggedAndTheWorkerGoesOn) {
  TestSupport::LogCapture log;
  std::atomic<int> done{0};
  ThreadPool pool(2);
  // An exception leaving a thread's function would end the process, so the pool has to catch it.
  pool.Enqueue([] { throw std::runtime_error("broken item"); });
  for (int i = 0; i < 10; ++i) pool.Enqueue([&] { ++done; });
  pool.WaitIdle();
  EXPECT_EQ(done, 10);
  EXPECT_EQ(log.Count(Platform::LogLevel::Error, "broken item"), 1);
}

TEST(ThreadPoolTest, DestructionRunsWhatIsStillQueued) {
  std::atomic<int> done{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 100; ++i) pool.Enqueue([&] { ++done; });
  }
  EXPECT_EQ(done, 100);
  const std::size_t workers = ThreadPool::Shared().WorkerCount();
  EXPECT_GE(workers, 1u);
  EXPECT_LE(workers, Platform::UsableCores());
}

// Workers start with the work, up to the most asked for, and end when there is none for a while.
TEST(ThreadPoolTest, AnIdlePoolHoldsNoThreadsAndStartsThemAgainForWork) {
  ThreadPool pool(3, std::chrono::milliseconds(20));
  EXPECT_EQ(pool.LiveWorkers(), 0u);
  std::atomic<int> done{0};
  std::atomic<std::size_t> most{0};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100; ++i)
      pool.Enqueue([&] {
        most = std::max<std::size_t>(most, pool.LiveWorkers());
        ++done;
      });
    pool.WaitIdle();
    while (pool.LiveWorkers() > 0) std::this_thread::yield();
  }
  EXPECT_EQ(done, 200);
  EXPECT_GE(most, 1u);
  EXPECT_LE(most, 3u);
}

// The one worker waits on a task queued behind it: the waiting thread runs it itself.
TEST(ThreadPoolTest, ATaskWaitedForFromTheOnlyWorkerRunsOnIt) {
  ThreadPool pool(1);
  auto outer = pool.Async([&pool] {
    auto inner = pool.Async([] { return std::this_thread::get_id(); });
    return inner.Get() == std::this_thread::get_id();
  });
  EXPECT_TRUE(outer.Get());

  auto failing = pool.Async([]() -> int { throw std::runtime_error("no result"); });
  EXPECT_THROW(failing.Get(), std::runtime_error);
}

// A task dropped before a worker takes it never runs; one under way is waited for, since it may use
// what the dropping caller lent it.
TEST(ThreadPoolTest, ADroppedTaskRunsNotOrToItsEnd) {
  ThreadPool pool(1);
  std::atomic<bool> started{false}, open{false}, finished{false}, skipped{true};
  auto blocker = pool.Async([&] {
    started = true;
    while (!open) std::this_thread::yield();
    finished = true;
  });
  {
    auto queued = pool.Async([&] { skipped = false; });
  }
  while (!started) std::this_thread::yield();
  std::thread opener([&] { open = true; });
  { auto dropped = std::move(blocker); }
  EXPECT_TRUE(finished);
  opener.join();
  pool.WaitIdle();
  EXPECT_TRUE(skipped);
}

}  // namespace
