#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>
#include "core/Coroutine.h"

// Routines: work that waits across frames, written as C++20 coroutines.
//
//   Routine FadeOut(Panel* panel) {
//     co_await WaitForSeconds(0.5f);
//     panel->Hide();
//   }
//   RoutineHandle h = runner.Start(FadeOut(panel));
//
// A routine is resumed by Frame::Run on the main thread only. Only parameters taken by value live
// in the coroutine frame: referenced arguments and a lambda coroutine's captures may be gone by the
// time it resumes, so pass what it needs by value (or as a pointer to something that outlives it).

namespace Platform::Tweening {
class Tween;
}

namespace GameCore {

class Routine;
class RoutineHandle;
class RoutineRunner;

class WaitInstruction;

namespace RoutineDetail {
struct Task;
struct RunnerState;
// The awaitables record what the suspended routine waits for on its started routine.
void Suspend(Task* task, std::coroutine_handle<> leaf, const WaitInstruction& wait);
void SuspendUntil(Task* task, std::coroutine_handle<> leaf, std::function<bool()> done);
// Driven by Frame: resume every routine whose wait is over in this phase. Failures go to
// NoteFailure: the first is kept for the caller, later ones are logged.
void ResumeUpdate(std::exception_ptr& firstFailure);
void ResumeEndOfFrame(bool runsLast, std::exception_ptr& firstFailure);
void NoteFailure(std::exception_ptr& firstFailure, std::exception_ptr failure);
}  // namespace RoutineDetail

// A wait a routine can co_await. Copyable, so it can be stored and awaited later: the wait starts
// when it is awaited, not when it is made.
class WaitInstruction {
 public:
  enum class Kind { NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, While };

  Kind GetKind() const { return _kind; }
  float Seconds() const { return _seconds; }
  const std::function<bool()>& Predicate() const { return _predicate; }

  // Awaitable. Until/While test the predicate at once and do not suspend when it already holds.
  bool await_ready() const;
  template <typename Promise>
  void await_suspend(std::coroutine_handle<Promise> routine) const {
    RoutineDetail::Suspend(routine.promise().task, routine, *this);
  }
  void await_resume() const {}

 private:
  friend WaitInstruction NextFrame();
  friend WaitInstruction WaitForSeconds(float seconds);
  friend WaitInstruction WaitForSecondsRealtime(float seconds);
  friend WaitInstruction WaitForEndOfFrame();
  friend WaitInstruction WaitUntil(std::function<bool()> predicate);
  friend WaitInstruction WaitWhile(std::function<bool()> predicate);

  WaitInstruction(Kind kind, float seconds, std::function<bool()> predicate)
      : _kind(kind), _seconds(seconds), _predicate(std::move(predicate)) {}

  Kind _kind;
  float _seconds;
  std::function<bool()> _predicate;
};

// Resumes in the update phase of the next frame.
WaitInstruction NextFrame();
// Resumes in the first update phase, at least one frame later, at which the scaled game time has
// advanced by `seconds` since the wait began (zero or less: the next frame).
WaitInstruction WaitForSeconds(float seconds);
// The same on the unscaled frame time.
WaitInstruction WaitForSecondsRealtime(float seconds);
// Resumes at the end of the current frame (or of the next one once this frame's end has begun).
WaitInstruction WaitForEndOfFrame();
// Resumes as soon as the predicate is true; tested at once, then in every update phase.
// A missing predicate throws std::logic_error "Predicate can not be null".
WaitInstruction WaitUntil(std::function<bool()> predicate);
// Resumes as soon as the predicate is false; tested like WaitUntil.
WaitInstruction WaitWhile(std::function<bool()> predicate);
// Resumes once the tween has completed or been killed; tested like WaitUntil. No tween: no wait.
WaitInstruction WaitForCompletion(std::shared_ptr<Platform::Tweening::Tween> tween);

// The coroutine return type. Owns the coroutine frame; movable, not copyable. A routine does not
// run until it is started on a RoutineRunner or awaited by another routine.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept;
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // True when it holds a coroutine (started or not).
  explicit operator bool() const { return static_cast<bool>(_handle); }
  // An empty routine counts as done.
  bool Done() const { return !_handle || _handle.done(); }

  // `co_await child` runs a new child inside the awaiting routine (its first step at once) and
  // resumes the parent when the child ends; an exception thrown by the child is rethrown at the
  // co_await. Stopping the parent destroys a child it runs. A child already run by another
  // routine is waited for (tested once per update phase); a done or empty one does not wait.
  class Awaiter;
  Awaiter operator co_await() &;
  Awaiter operator co_await() &&;

 private:
  friend struct RoutineDetail::Task;
  friend class RoutineRunner;
  explicit Routine(Handle handle) : _handle(handle) {}
  void Reset();

  Handle _handle;
};

struct Routine::promise_type {
  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(Handle finished) noexcept;
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  RoutineDetail::Task* task = nullptr;   // the started routine this frame runs in
  std::coroutine_handle<> continuation;  // the routine that awaits this one
  std::exception_ptr error;
};

class Routine::Awaiter {
 public:
  explicit Awaiter(Routine* routine) : _routine(routine) {}
  Awaiter(Awaiter&& other) noexcept;
  Awaiter(const Awaiter&) = delete;
  Awaiter& operator=(const Awaiter&) = delete;
  Awaiter& operator=(Awaiter&&) = delete;
  ~Awaiter();

  bool await_ready() const { return _routine->Done(); }
  template <typename Promise>
  void await_suspend(std::coroutine_handle<Promise> parent) {
    Run(parent.promise().task, parent);
  }
  void await_resume();

 private:
  void Run(RoutineDetail::Task* task, std::coroutine_handle<> parent);

  Routine* _routine;
  bool _runsChild = false;
};

// Refers to a started routine. Copyable; default-constructed it is empty.
class RoutineHandle {
 public:
  RoutineHandle() = default;

  // True when it refers to a routine, running or not.
  explicit operator bool() const { return _set; }
  bool IsRunning() const;
  bool operator==(const RoutineHandle& other) const;

  // `co_await handle` waits until that routine has ended (tested once per update phase).
  bool await_ready() const { return !IsRunning(); }
  template <typename Promise>
  void await_suspend(std::coroutine_handle<Promise> routine) const {
    RoutineDetail::SuspendUntil(routine.promise().task, routine, [task = _task] { return !Running(task); });
  }
  void await_resume() const {}

 private:
  friend class RoutineRunner;
  static bool Running(const std::weak_ptr<RoutineDetail::Task>& task);
  explicit RoutineHandle(std::weak_ptr<RoutineDetail::Task> task) : _task(std::move(task)), _set(true) {}

  std::weak_ptr<RoutineDetail::Task> _task;
  bool _set = false;
};

// An owner of routines. Destroying it (or StopAll) stops and destroys every routine it runs; a
// routine that is executing at that moment is destroyed at its next suspension. Every live
// RoutineRunner is resumed by Frame::Run. Main thread only.
class RoutineRunner {
 public:
  RoutineRunner();
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Runs the first step at once, inside the call. An exception from that step ends the routine and
  // is rethrown here. An empty routine gives an empty handle.
  RoutineHandle Start(Routine routine);
  // Empty, finished or foreign (started on another runner) handle: nothing.
  void Stop(const RoutineHandle& handle);
  void StopAll();
  // Routines started here that have not ended.
  std::size_t RunningCount() const;

 private:
  friend class RunnerCore;
  struct RunsLast {};
  // For the main-thread updaters: their end-of-frame step comes after every other routine's.
  explicit RoutineRunner(RunsLast);

  std::shared_ptr<RoutineDetail::RunnerState> _state;
};

}  // namespace GameCore
