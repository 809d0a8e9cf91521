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

ThreadPool::ThreadPool(std::size_t workers) {
#ifdef __EMSCRIPTEN__
  // No worker threads in a browser page: Enqueue runs the work where it is called.
  workers = 0;
#else
  workers = std::max<std::size_t>(workers, 1);
#endif
  _workers.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) _workers.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  for (auto& worker : _workers) worker.join();
}

void ThreadPool::Enqueue(std::function<void()> work) {
  if (!work) return;
#ifdef __EMSCRIPTEN__
  RunGuarded(work);
  return;
#endif
  {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(work));
  }
  _wake.notify_one();
}

void ThreadPool::WaitIdle() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _queue.empty() && _busy == 0; });
}

void ThreadPool::WorkerLoop() {
  std::unique_lock lock(_mutex);
  while (true) {
    _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
    if (_queue.empty()) return;  // stopping, and everything queued has run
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
