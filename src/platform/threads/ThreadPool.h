#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace Platform {

// Hands a piece of work to the main thread; the app sets it to the runner's CallOnMainThread.
using PostToMainThread = std::function<void(std::function<void()>)>;

// The cores this process may run on, which a pinned or confined process has fewer of than the machine
// (1 in a browser page, which has no worker threads).
std::size_t UsableCores();

namespace Detail {

// Run by whoever comes first: a worker, or the thread that wants the result.
template <typename T>
struct TaskState {
  explicit TaskState(std::packaged_task<T()> work) : task(std::move(work)), result(task.get_future()) {}
  void RunOnce() {
    if (!claimed.exchange(true, std::memory_order_acq_rel)) task();
  }
  // True when no one had started the work, which now never runs.
  bool Cancel() { return !claimed.exchange(true, std::memory_order_acq_rel); }
  std::atomic<bool> claimed{false};
  std::packaged_task<T()> task;
  std::future<T> result;
};

}  // namespace Detail

// The result of work handed to a pool. Get() runs the work on the caller when no worker has started
// it yet, so that waiting from a worker, or with every worker busy, never deadlocks. A task dropped
// unread (a failure on the way, say) leaves work not yet started undone and waits for work under
// way, which may still use what the caller lent it.
template <typename T>
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<Detail::TaskState<T>> state) : _state(std::move(state)) {}
  Task(Task&& other) noexcept = default;
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Drop();
      _state = std::move(other._state);
    }
    return *this;
  }
  ~Task() { Drop(); }

  bool Valid() const { return _state && _state->result.valid(); }
  // Once; rethrows what the work threw.
  T Get() {
    _state->RunOnce();
    return _state->result.get();
  }
  void Wait() {
    _state->RunOnce();
    _state->result.wait();
  }
  // For readers that poll rather than wait; the task is left without a result of its own.
  std::shared_future<T> Share() { return _state->result.share(); }

 private:
  void Drop() noexcept {
    if (Valid() && !_state->Cancel()) _state->result.wait();
    _state.reset();
  }

  std::shared_ptr<Detail::TaskState<T>> _state;
};

// A pool of at most a given number of worker threads running queued work first in, first out. A worker
// starts when queued work finds none waiting, and ends after `idleExit` without work, so that a pool
// between bursts (a start-up's drawing and sound) holds no threads.
class ThreadPool {
 public:
  // At least one worker; none in a browser page, where queued work runs where it is handed in.
  explicit ThreadPool(std::size_t workers, std::chrono::milliseconds idleExit = std::chrono::seconds(2));
  // Runs the work still queued, then joins the workers.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. A failure thrown by the work is logged; the worker goes on with the next item.
  // An empty function is ignored.
  void Enqueue(std::function<void()> work);
  // Any thread; what the work throws comes back from Get().
  template <typename F>
  Task<std::invoke_result_t<F&>> Async(F work) {
    using T = std::invoke_result_t<F&>;
    auto state = std::make_shared<Detail::TaskState<T>>(std::packaged_task<T()>(std::move(work)));
    Enqueue([state] { state->RunOnce(); });
    return Task<T>(std::move(state));
  }
  // Blocks until the queue is empty and no worker is busy.
  void WaitIdle();
  // The most workers it runs at once.
  std::size_t WorkerCount() const { return _most; }
  // The workers running now.
  std::size_t LiveWorkers();

  // The process-wide pool for drawing, sound and other background work: one worker fewer than the
  // usable cores (at least one), since the thread handing the work in runs some of it too. Created on
  // first use.
  static ThreadPool& Shared();

 private:
  void WorkerLoop();

  std::size_t _most = 0;
  const std::chrono::milliseconds _idleExit;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _queue;
  std::size_t _busy = 0;
  std::size_t _waiting = 0;
  bool _stopping = false;
  std::list<std::thread> _workers;
  std::list<std::thread> _retired;  // ended for want of work, not yet joined
};

// Work on the shared pool.
template <typename F>
auto Async(F work) {
  return ThreadPool::Shared().Async(std::move(work));
}

}  // namespace Platform
