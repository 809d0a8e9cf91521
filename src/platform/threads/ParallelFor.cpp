#include "platform/threads/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

// Shared with the helpers, which may start only after the caller has returned: such a late helper
// finds no index left and never touches the body.
struct Indices {
  Indices(std::size_t count, const std::function<void(std::size_t)>& body)
      : count(count), left(count), body(&body) {}

  void Work() {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        (*body)(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      if (left.fetch_sub(1) == 1) {
        std::lock_guard lock(mutex);
        allDone.notify_all();
      }
    }
  }

  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> left;
  const std::function<void(std::size_t)>* body;
  std::mutex mutex;
  std::condition_variable allDone;
  std::exception_ptr failure;
};

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t threads) {
  if (count == 0) return;
  ThreadPool& pool = ThreadPool::Shared();
  if (threads == 0) threads = pool.WorkerCount() + 1;
  const std::size_t helpers = std::min({threads, count, pool.WorkerCount() + 1}) - 1;
  auto indices = std::make_shared<Indices>(count, body);
  for (std::size_t h = 0; h < helpers; ++h) pool.Enqueue([indices] { indices->Work(); });
  indices->Work();
  std::unique_lock lock(indices->mutex);
  indices->allDone.wait(lock, [&] { return indices->left.load() == 0; });
  if (indices->failure) std::rethrow_exception(indices->failure);
}

}  // namespace Platform
