/*
 * Hands work from real threads to the main thread and checks that it runs there, in the order each
 * worker queued it, at the end of a frame. Workers touch nothing but Runner::CallOnMainThread and
 * an atomic counter, while the queued lambdas fill a plain vector during Frame::Step or the
 * EndOfFrame phase.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "core/Frame.h"
#include "core/Runner.h"

using namespace GameCore;

namespace {

class RunnerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Runner::ResetForTests();
    Frame::ResetForTests();
  }
};

struct Arrival {
  int worker;
  int sequence;
  bool onMainThread;
};

TEST_F(RunnerThreadTest, WorkFromAWorkerRunsInOrderAtTheNextEndOfFrame) {
  Runner::InitRunner();
  const std::thread::id main = std::this_thread::get_id();
  std::vector<Arrival> arrivals;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      // The index is captured by value because the lambda runs after the loop variable is gone.
      Runner::CallOnMainThread([&, i] { arrivals.push_back({0, i, std::this_thread::get_id() == main}); });
    }
  });
  // Joining first guarantees that all three items are queued before the frame begins.
  worker.join();
  Frame::Begin(0.1f);
  Frame::Run(FramePhase::Update);
  Frame::Run(FramePhase::LateUpdate);
  EXPECT_TRUE(arrivals.empty());
  Frame::Run(FramePhase::EndOfFrame);
  ASSERT_EQ(arrivals.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(arrivals[i].sequence, i);
    EXPECT_TRUE(arrivals[i].onMainThread);
  }
  Frame::Step(0.1f);
  EXPECT_EQ(arrivals.size(), 3u);
}

TEST_F(RunnerThreadTest, ManyWorkersHandOverWhileTheMainThreadRunsFrames) {
  Runner::InitRunner();
  constexpr int kWorkers = 4;
  constexpr int kPerWorker = 500;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<Arrival> arrivals;  // main thread only
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kPerWorker; ++i) {
        Runner::CallOnMainThread([&, w, i] {
          arrivals.push_back({w, i, std::this_thread::get_id() == main});
          // Re-entrant hand-over from inside the batch, while workers wait on the lock.
          if (i % 100 == 0) Runner::CallOnMainThread([&, w, i] { arrivals.push_back({w, -i - 1, true}); });
        });
      }
      done.fetch_add(1);
    });
  }
  while (done.load() < kWorkers) Frame::Step(1.0f / 60);
  for (auto& t : workers) t.join();
  // Catches work queued after the last pass of the loop but before its worker raised the counter.
  Frame::Step(1.0f / 60);

  // Four workers with 500 items and 5 nested ones each give 2020 arrivals.
  ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(kWorkers * (kPerWorker + kPerWorker / 100)));
  std::map<int, int> nextOf;
  for (const Arrival& a : arrivals) {
    EXPECT_TRUE(a.onMainThread);
    if (a.sequence < 0) continue;
    // Order is promised per worker, not between workers, so each has its own expected next number,
    // starting at 0.
    EXPECT_EQ(a.sequence, nextOf[a.worker]) << "worker " << a.worker;
    nextOf[a.worker] = a.sequence + 1;
  }
}

}  // namespace
