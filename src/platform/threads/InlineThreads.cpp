#ifdef __EMSCRIPTEN__
// A browser page without cross-origin isolation has no worker threads. A thread started here runs
// its body to the end before its start returns, so `std::thread` and `std::async` keep their
// completion semantics: a join returns the body's result, a future is ready when it is handed out.
// Long-lived loops (the thread pool, the background writer) do their work inline instead.
#include <pthread.h>

#include <cerrno>
#include <map>

namespace {

std::map<pthread_t, void*>& Results() {
  static auto* results = new std::map<pthread_t, void*>;
  return *results;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
  static unsigned long next = 1;
  const auto id = reinterpret_cast<pthread_t>(next++);
  *thread = id;
  void* result = start(arg);
  Results()[id] = result;
  return 0;
}

extern "C" int pthread_join(pthread_t thread, void** result) {
  const auto found = Results().find(thread);
  if (found == Results().end()) return ESRCH;
  if (result) *result = found->second;
  Results().erase(found);
  return 0;
}

extern "C" int pthread_detach(pthread_t thread) {
  Results().erase(thread);
  return 0;
}
#endif
