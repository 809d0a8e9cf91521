#include "platform/threads/ThreadPool.h"

#include <algorithm>
#include <exception>

#ifdef __linux__
#include <sched.h>
#endif

#include "platform/log/Log.h"

namespace Platform {

namespace {

// A failure of one piece of work is logged; the pool goes on.
void RunGuarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    Log::Error("Thread pool work failed: {}", e.what());
  } catch (...) {
    Log::Error("Thread pool work failed with an unknown exception");
  }
}

}  // namespace

std::size_t UsableCores() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

ThreadPool::ThreadPool(std::size_t workers, std::chrono::milliseconds idleExit) : _idleExit(idleExit) {
#ifdef __EMSCRIPTEN__
  // No worker threads in a browser page: Enqueue runs the work where it is called.
  _most = 0;
  (void)workers;
#else
  _most = std::max<std::size_t>(workers, 1);
#endif
}

ThreadPool::~ThreadPool() {
  std::list<std::thread> all;
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    all.splice(all.end(), _workers);
    all.splice(all.end(), _retired);
  }
  _wake.notify_all();
  for (auto& worker : all) worker.join();
}

void ThreadPool::Enqueue(std::function<void()> work) {
  if (!work) return;
#ifdef __EMSCRIPTEN__
  RunGuarded(work);
  return;
#endif
  std::list<std::thread> retired;
  {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(work));
    // A worker more only when the waiting ones are too few for what is queued. While the pool stops,
    // the workers it is joining run what their work queues.
    if (!_stopping && _queue.size() > _waiting && _workers.size() < _most)
      _workers.emplace_back([this] { WorkerLoop(); });
    retired.splice(retired.end(), _retired);
  }
  _wake.notify_one();
  for (auto& worker : retired) worker.join();
}

std::size_t ThreadPool::LiveWorkers() {
  std::lock_guard lock(_mutex);
  return _workers.size();
}

void ThreadPool::WaitIdle() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _queue.empty() && _busy == 0; });
}

void ThreadPool::WorkerLoop() {
  std::unique_lock lock(_mutex);
  while (true) {
    ++_waiting;
    const bool woken = _wake.wait_for(lock, _idleExit, [this] { return _stopping || !_queue.empty(); });
    --_waiting;
    if (_queue.empty()) {
      if (_stopping) return;  // everything queued has run
      if (woken) continue;
      // Idle for a while: the thread ends, and the next Enqueue (or the destructor) joins it.
      const auto self = std::find_if(_workers.begin(), _workers.end(), [](const std::thread& t) {
        return t.get_id() == std::this_thread::get_id();
      });
      if (self != _workers.end()) _retired.splice(_retired.end(), _workers, self);
      return;
    }
    auto work = std::move(_queue.front());
    _queue.pop_front();
    ++_busy;
    lock.unlock();
    RunGuarded(work);
    work = nullptr;  // release captures before reporting idle
    lock.lock();
    --_busy;
    if (_queue.empty() && _busy == 0) _idle.notify_all();
  }
}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool(std::max<std::size_t>(UsableCores(), 2) - 1);
  return pool;
}

}  // namespace Platform
