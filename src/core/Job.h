#pragma once

#include <any>
#include <cstdint>
#include <vector>

#include "core/Callback.h"

namespace GameCore {

enum class JobState : std::int32_t { Idle = 0, Running = 1, Finish = 2 };

// One unit of start-up work: Run starts it, progress goes from 0 to 1, Finish ends it. Created, run
// and finished on the main thread; a job runs once.
class Job {
 public:
  Callback<Job*> OnWillStart;
  Callback<Job*> OnFinished;
  Callback<Job*, float> OnProgressed;
  // Real seconds since start-up when Run began.
  float startTime = 0;

  Job() = default;
  virtual ~Job() = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Share in a group's progress.
  virtual float Weight() const { return 1; }
  // Whether Run finishes the job as soon as Execute returns.
  virtual bool FinishAfterExecution() const { return true; }
  virtual float Progress() const { return _progress; }
  // Clamped to [0, 1], stored, then reported through OnProgressed.
  virtual void SetProgress(float value);
  virtual JobState State() const { return _jobState; }
  virtual void SetState(JobState state) { _jobState = state; }
  virtual void Setup(const std::any& data) { (void)data; }
  virtual void Run();
  virtual void Finish();

 protected:
  // The job's body. A failure propagates to whoever called Run; the job then never finishes.
  virtual void Execute() = 0;

  float _progress = 0;

 private:
  JobState _jobState = JobState::Idle;
};

// Finishes as soon as its action returns.
class LambdaJob : public Job {
 public:
  explicit LambdaJob(Action action) : _action(std::move(action)) {}

 protected:
  void Execute() override {
    if (_action) _action();
  }

 private:
  Action _action;
};

}  // namespace GameCore
