/*
 * Checks that the pool runs work off the calling thread, keeps order with one worker, survives an
 * item that throws, and empties its queue before destruction ends.
 */
#include <gtest/gtest.h>

#include <atomic>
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
    // No WaitIdle here: the destructor itself must finish all 100 items, and the counter outlives
    // the pool.
    for (int i = 0; i < 100; ++i) pool.Enqueue([&] { ++done; });
  }
  EXPECT_EQ(done, 100);
  EXPECT_GE(ThreadPool::Shared().WorkerCount(), 2u);
}

}  // namespace
