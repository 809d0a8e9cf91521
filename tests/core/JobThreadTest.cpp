/*
 * Checks jobs whose body runs on a worker thread. The worker hands the finish over to the main
 * thread, where a later Frame::Step delivers it, so finish listeners run on the thread that steps
 * the frames. The tests therefore step in a loop until the job reports its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/Frame.h"
#include "core/JobGroup.h"
#include "core/JobThread.h"
#include "core/Runner.h"

using namespace GameCore;

namespace {

class JobThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    Runner::InitRunner();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    Runner::ResetForTests();
    Frame::ResetForTests();
  }
};

// Steps frames until the job has finished, with a bound so a hang fails instead of blocking.
bool StepUntilFinished(const Job& job) {
  // The sleep gives the worker time to run; 2000 rounds of at least 1 ms allow two seconds or
  // more.
  for (int i = 0; i < 2000 && job.State() != JobState::Finish; ++i) {
    Frame::Step(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return job.State() == JobState::Finish;
}

TEST_F(JobThreadTest, BodyRunsOnAWorkerAndFinishComesBackOnTheMainThread) {
  const auto main = std::this_thread::get_id();
  // Starts as true, so the check at the end also fails if the body never ran.
  std::atomic<bool> bodyOnMain{true};
  std::thread::id finishedOn;
  std::atomic<bool> release{false};
  LambdaThreadJob job([&] {
    bodyOnMain = std::this_thread::get_id() == main;
    while (!release) std::this_thread::yield();
  });
  job.OnFinished.Add([&](Job*) { finishedOn = std::this_thread::get_id(); });

  job.Run();
  EXPECT_EQ(job.State(), JobState::Running);  // Run returned while the body still works
  release = true;
  ASSERT_TRUE(StepUntilFinished(job));
  EXPECT_FALSE(bodyOnMain);
  EXPECT_EQ(finishedOn, main);
  EXPECT_FLOAT_EQ(job.Progress(), 1);
}

// Reports progress from the worker while the group reads it on the main thread.
class CountingThreadJob : public ThreadJob {
 public:
  // The wait has to be in this class: once this destructor is done, the ExecuteThread override is
  // gone, and a worker still inside it would run on a partly destroyed object.
  ~CountingThreadJob() override { WaitForWorker(); }

 protected:
  void ExecuteThread() override {
    for (int i = 1; i <= 200; ++i) SetProgress(i / 200.0f);
  }
};

TEST_F(JobThreadTest, ThreadJobsInASequenceReportProgressAndFinishInOrder) {
  std::vector<int> order;
  auto first = std::make_shared<CountingThreadJob>();
  auto second = std::make_shared<LambdaThreadJob>([] {});
  first->OnFinished.Add([&](Job*) { order.push_back(1); });
  second->OnFinished.Add([&](Job*) { order.push_back(2); });
  SequenceGroupJob sequence(first, second);
  std::vector<float> progress;
  sequence.OnProgressed.Add([&](Job*, float p) { progress.push_back(p); });

  sequence.Run();
  ASSERT_TRUE(StepUntilFinished(sequence));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.back(), 1);
  // Progress may stand still but not fall, not even when the sequence moves on to its second job.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
}

TEST_F(JobThreadTest, ADestroyedJobDropsItsPendingFinish) {
  int finished = 0;
  {
    LambdaThreadJob job([] {});
    job.OnFinished.Add([&](Job*) { ++finished; });
    job.Run();
  }  // waits for the worker; the handed-over Finish is still queued
  // This step would deliver the queued finish if destroying the job had not cancelled it.
  Frame::Step(0.016f);
  EXPECT_EQ(finished, 0);
}

}  // namespace
