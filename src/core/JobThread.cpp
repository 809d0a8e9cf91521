/*
 * Runs a job's body on a pool thread and delivers its end on the main thread. Execute marks the
 * shared Worker as running before queueing, and the destructor waits for that mark to clear.
 */
#include "core/JobThread.h"

#include <condition_variable>

#include "core/Runner.h"
#include "platform/threads/ThreadPool.h"

namespace GameCore {

struct ThreadJob::Worker {
  std::mutex mutex;
  std::condition_variable done;
  bool running = false;
  bool alive = true;  // main thread only
};

ThreadJob::ThreadJob() : _worker(std::make_shared<Worker>()) {}

ThreadJob::~ThreadJob() {
  WaitForWorker();
  _worker->alive = false;
}

void ThreadJob::WaitForWorker() {
  std::unique_lock lock(_worker->mutex);
  _worker->done.wait(lock, [this] { return !_worker->running; });
}

float ThreadJob::Progress() const {
  std::lock_guard lock(_lockProgress);
  return _progress;
}

void ThreadJob::SetProgress(float value) {
  std::lock_guard lock(_lockProgress);
  // The lock is recursive because OnProgressed fires inside this call, and a listener that reads
  // Progress() on the same thread would otherwise deadlock.
  Job::SetProgress(value);
}

JobState ThreadJob::State() const {
  std::lock_guard lock(_lockState);
  return _state;
}

void ThreadJob::SetState(JobState state) {
  std::lock_guard lock(_lockState);
  _state = state;
}

void ThreadJob::Execute() {
  auto worker = _worker;
  {
    std::lock_guard lock(worker->mutex);
    worker->running = true;
  }
  Platform::ThreadPool::Shared().Enqueue([this, worker] {
    // Marks the worker done even when ExecuteThread throws; the job then never finishes.
    struct Done {
      Worker& w;
      ~Done() {
        std::lock_guard lock(w.mutex);
        w.running = false;
        w.done.notify_all();
      }
    } done{*worker};
    ExecuteThread();
    Runner::CallOnMainThread(Action([this, worker] {
      // The captured Worker outlives the job, so alive can be read here even after the job is
      // gone; only then is this touched.
      if (worker->alive) Finish();
    }));
  });
}

}  // namespace GameCore
