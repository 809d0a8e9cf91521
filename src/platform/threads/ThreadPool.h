#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// Hands a piece of work to the main thread; the app sets it to the runner's CallOnMainThread.
using PostToMainThread = std::function<void(std::function<void()>)>;

// A small fixed pool of worker threads running queued work first in, first out.
class ThreadPool {
 public:
  // At least one worker.
  explicit ThreadPool(std::size_t workers);
  // Runs the work still queued, then joins the workers.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. A failure thrown by the work is logged; the worker goes on with the next item.
  // An empty function is ignored.
  void Enqueue(std::function<void()> work);
  // Blocks until the queue is empty and no worker is busy.
  void WaitIdle();
  std::size_t WorkerCount() const { return _workers.size(); }

  // The process-wide pool: between 2 and 4 workers, created on first use.
  static ThreadPool& Shared();

 private:
  void WorkerLoop();

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _queue;
  std::size_t _busy = 0;
  bool _stopping = false;
  std::vector<std::thread> _workers;
};

}  // namespace Platform
