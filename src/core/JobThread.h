#pragma once

#include <memory>
#include <mutex>

#include "core/Job.h"

namespace GameCore {

// Runs ExecuteThread on a worker of the platform's thread pool; Finish (its log line and OnFinished)
// is handed back to the main thread and runs there at the end of a frame. Progress and state go
// through the job's own locks, so the worker may report progress.
class ThreadJob : public Job {
 public:
  ThreadJob();
  // Waits for a worker still running ExecuteThread; a Finish not yet delivered is dropped.
  ~ThreadJob() override;
  bool FinishAfterExecution() const override { return false; }
  float Progress() const override;
  // On the worker thread OnProgressed runs there, while the progress lock is held.
  void SetProgress(float value) override;
  JobState State() const override;
  void SetState(JobState state) override;

 protected:
  void Execute() override;
  virtual void ExecuteThread() = 0;
  // For subclasses whose ExecuteThread uses their own members: call it from their destructor.
  void WaitForWorker();

 private:
  struct Worker;

  mutable std::recursive_mutex _lockProgress;
  mutable std::recursive_mutex _lockState;
  JobState _state = JobState::Idle;
  std::shared_ptr<Worker> _worker;
};

class LambdaThreadJob : public ThreadJob {
 public:
  explicit LambdaThreadJob(Action action) : _action(std::move(action)) {}
  ~LambdaThreadJob() override { WaitForWorker(); }

 protected:
  void ExecuteThread() override {
    if (_action) _action();
  }

 private:
  Action _action;
};

}  // namespace GameCore
