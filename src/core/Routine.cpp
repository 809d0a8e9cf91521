#include "core/Routine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/Frame.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"

namespace GameCore {

namespace RoutineDetail {

namespace {
// Float frame steps rarely add up to a wait exactly; without this a 0.5 s wait at 60 fps could
// take an extra frame.
constexpr double kTimeTolerance = 1e-6;

enum class Wait { None, Frame, Seconds, SecondsRealtime, EndOfFrame, Predicate };
}  // namespace

struct Task {
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost routine, where the next resume continues
  // A routine handed control to `leaf` (a child starting, or a parent after its child ended): the
  // resume loop goes on there. Resuming from the loop rather than from inside the handing routine
  // keeps the stack flat where the compiler makes no tail calls.
  bool handedOver = false;
  const RunnerState* owner = nullptr;

  Wait wait = Wait::None;
  std::uint64_t frame = 0;           // frame in which the wait began
  double until = 0;                  // Seconds / SecondsRealtime
  std::uint64_t endOfFrame = 0;      // end-of-frame phases begun when the wait began
  std::function<bool()> resumeWhen;  // Predicate

  bool executing = false;
  bool stopped = false;
  bool finished = false;

  bool Alive() const { return !stopped && !finished; }
  Routine::promise_type& RootPromise() { return root._handle.promise(); }
  bool RootDone() const { return root._handle.done(); }
  void DestroyFrames() {
    Routine dead = std::move(root);  // destructors of the routine's locals may re-enter us
  }
};

struct RunnerState {
  // Stopped or finished tasks may stay listed until Compact runs, so users of this list check
  // Alive() first.
  std::vector<std::shared_ptr<Task>> tasks;
  bool runsLast = false;
  int iterating = 0;
};

namespace {

struct Registry {
  std::vector<std::weak_ptr<RunnerState>> runners;
  int iterating = 0;
};

// Never destroyed, so runners that outlive main (static owners) still find it.
Registry& Runners() {
  static Registry* registry = new Registry;
  return *registry;
}

// Erasing shifts the indexes that an outer loop is using, so nothing is removed until the
// outermost iteration has ended.
void Compact(RunnerState& state) {
  if (state.iterating > 0) return;
  std::erase_if(state.tasks, [](const std::shared_ptr<Task>& t) { return !t->Alive(); });
}

void CompactRegistry() {
  Registry& r = Runners();
  if (r.iterating > 0) return;
  std::erase_if(r.runners, [](const std::weak_ptr<RunnerState>& s) { return s.expired(); });
}

// Both counters are stamped at the start of the wait, which lets the due checks tell a wait begun
// in the current frame or phase from an older one.
void BeginWait(Task& task, std::coroutine_handle<> leaf) {
  task.leaf = leaf;
  task.frame = Frame::FrameCount();
  task.endOfFrame = Frame::EndOfFrameCount();
  task.resumeWhen = nullptr;
}

// Runs the task until its next suspension or its end. Returns the failure that ended it, if any.
std::exception_ptr Resume(Task& task) {
  task.executing = true;
  task.wait = Wait::None;
  task.resumeWhen = nullptr;
  do {
    task.handedOver = false;
    task.leaf.resume();
  } while (task.handedOver);
  task.executing = false;
  std::exception_ptr failure;
  if (task.RootDone()) {
    failure = task.RootPromise().error;
    task.finished = true;
    task.DestroyFrames();
  } else if (task.stopped) {
    task.DestroyFrames();
  }
  return failure;
}

void Stop(Task& task) {
  if (!task.Alive()) return;
  task.stopped = true;
  task.wait = Wait::None;
  task.resumeWhen = nullptr;
  // An executing routine is destroyed when it next suspends, never under its own feet.
  if (!task.executing) task.DestroyFrames();
}

// A wait never ends in the frame it began in. A 0.5 s wait begun in frame 10 at time 2.0 has until
// = 2.5; it is due from frame 11 on, and a clock at 2.4999995 already passes thanks to the
// tolerance.
bool DueInUpdate(Task& task) {
  const std::uint64_t now = Frame::FrameCount();
  switch (task.wait) {
    case Wait::Frame:
      return now > task.frame;
    case Wait::Seconds:
      return now > task.frame && Frame::Time() + kTimeTolerance >= task.until;
    case Wait::SecondsRealtime:
      return now > task.frame && Frame::UnscaledTime() + kTimeTolerance >= task.until;
    case Wait::Predicate:
      return now > task.frame && task.resumeWhen();
    default:
      return false;
  }
}

// A wait begun before this frame's end-of-frame phase ends in that phase; one begun during phase 7
// has 7 stored and is due when the count reaches 8.
bool DueAtEndOfFrame(const Task& task) {
  return task.wait == Wait::EndOfFrame && task.endOfFrame < Frame::EndOfFrameCount();
}

// One pass over the runners of one kind. A failing task ends alone: the pass goes on, the first
// failure is kept for the caller and later ones are logged.
template <typename Due>
void ResumeDue(bool runsLast, Due due, std::exception_ptr& firstFailure) {
  Registry& registry = Runners();
  ++registry.iterating;
  // Indexes, not iterators: routines start and destroy runners and routines while this runs.
  for (std::size_t i = 0; i < registry.runners.size(); ++i) {
    std::shared_ptr<RunnerState> state = registry.runners[i].lock();
    if (!state || state->runsLast != runsLast) continue;
    ++state->iterating;
    for (std::size_t j = 0; j < state->tasks.size(); ++j) {
      // A copy, not a reference: resuming may start routines on this runner, and the push can
      // reallocate the vector.
      std::shared_ptr<Task> task = state->tasks[j];
      if (!task->Alive() || task->executing || task->wait == Wait::None) continue;
      bool isDue = false;
      try {
        // The check runs caller-supplied predicates, which may throw; the task is then stopped, as
        // its wait can no longer be decided.
        isDue = due(*task);
      } catch (...) {
        Stop(*task);
        NoteFailure(firstFailure, std::current_exception());
        continue;
      }
      if (isDue) NoteFailure(firstFailure, Resume(*task));
    }
    --state->iterating;
    Compact(*state);
  }
  --registry.iterating;
  CompactRegistry();
}

std::string Describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void Suspend(Task* task, std::coroutine_handle<> leaf, const WaitInstruction& wait) {
  if (task == nullptr) throw std::logic_error("A routine can only wait when started on a RoutineRunner");
  BeginWait(*task, leaf);
  switch (wait.GetKind()) {
    case WaitInstruction::Kind::NextFrame:
      task->wait = Wait::Frame;
      break;
    case WaitInstruction::Kind::Seconds:
      task->wait = Wait::Seconds;
      task->until = Frame::Time() + wait.Seconds();
      break;
    case WaitInstruction::Kind::SecondsRealtime:
      task->wait = Wait::SecondsRealtime;
      task->until = Frame::UnscaledTime() + wait.Seconds();
      break;
    case WaitInstruction::Kind::EndOfFrame:
      task->wait = Wait::EndOfFrame;
      break;
    case WaitInstruction::Kind::Until:
      task->wait = Wait::Predicate;
      task->resumeWhen = wait.Predicate();
      break;
    case WaitInstruction::Kind::While:
      task->wait = Wait::Predicate;
      // Negated so that WaitWhile and WaitUntil share the same Predicate wait and due check.
      task->resumeWhen = [p = wait.Predicate()] { return !p(); };
      break;
  }
}

void SuspendUntil(Task* task, std::coroutine_handle<> leaf, std::function<bool()> done) {
  if (task == nullptr) throw std::logic_error("A routine can only wait when started on a RoutineRunner");
  BeginWait(*task, leaf);
  task->wait = Wait::Predicate;
  task->resumeWhen = std::move(done);
}

void ResumeUpdate(std::exception_ptr& firstFailure) {
  // Two full passes, so runners marked runsLast resume after the others have had their update.
  ResumeDue(false, DueInUpdate, firstFailure);
  ResumeDue(true, DueInUpdate, firstFailure);
}

void ResumeEndOfFrame(bool runsLast, std::exception_ptr& firstFailure) {
  ResumeDue(runsLast, DueAtEndOfFrame, firstFailure);
}

void NoteFailure(std::exception_ptr& firstFailure, std::exception_ptr failure) {
  if (!failure) return;
  if (!firstFailure) {
    firstFailure = std::move(failure);
  } else {
    Platform::Log::Error("Frame work failed after an earlier failure: {}", Describe(failure));
  }
}

}  // namespace RoutineDetail

// ---- wait instructions ----

bool WaitInstruction::await_ready() const {
  // A condition that already holds does not suspend at all, so the routine continues in the same
  // frame.
  switch (_kind) {
    case Kind::Until:
      return _predicate();
    case Kind::While:
      return !_predicate();
    default:
      return false;
  }
}

WaitInstruction NextFrame() { return {WaitInstruction::Kind::NextFrame, 0, nullptr}; }
WaitInstruction WaitForSeconds(float seconds) { return {WaitInstruction::Kind::Seconds, seconds, nullptr}; }
WaitInstruction WaitForSecondsRealtime(float seconds) {
  return {WaitInstruction::Kind::SecondsRealtime, seconds, nullptr};
}
WaitInstruction WaitForEndOfFrame() { return {WaitInstruction::Kind::EndOfFrame, 0, nullptr}; }
WaitInstruction WaitUntil(std::function<bool()> predicate) {
  if (!predicate) throw std::logic_error("Predicate can not be null");
  return {WaitInstruction::Kind::Until, 0, std::move(predicate)};
}
WaitInstruction WaitWhile(std::function<bool()> predicate) {
  if (!predicate) throw std::logic_error("Predicate can not be null");
  return {WaitInstruction::Kind::While, 0, std::move(predicate)};
}

WaitInstruction WaitForCompletion(std::shared_ptr<Platform::Tweening::Tween> tween) {
  // No tween counts as complete: the predicate is true at once and the await does not suspend.
  if (!tween) return WaitUntil([] { return true; });
  return WaitUntil([tween = std::move(tween)] { return tween->IsComplete() || !tween->IsActive(); });
}

// ---- Routine ----

Routine::Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    Reset();
    _handle = std::exchange(other._handle, {});
  }
  return *this;
}

Routine::~Routine() { Reset(); }

void Routine::Reset() {
  // The handle is emptied before the frame is destroyed, so a destructor in the frame that reaches
  // this Routine again finds nothing to destroy twice.
  if (auto handle = std::exchange(_handle, {})) handle.destroy();
}

Routine::Awaiter Routine::operator co_await() & { return Awaiter(this); }
Routine::Awaiter Routine::operator co_await() && { return Awaiter(this); }

void Routine::promise_type::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& p = finished.promise();
  if (!p.continuation) return;
  p.task->leaf = p.continuation;
  p.task->handedOver = true;
}

Routine::Awaiter::Awaiter(Awaiter&& other) noexcept
    : _routine(std::exchange(other._routine, nullptr)), _runsChild(std::exchange(other._runsChild, false)) {}

Routine::Awaiter::~Awaiter() {
  // The awaiting routine was destroyed mid-wait: the child it ran goes with it.
  if (_runsChild && _routine != nullptr && !_routine->Done()) _routine->Reset();
}

void Routine::Awaiter::Run(RoutineDetail::Task* task, std::coroutine_handle<> parent) {
  if (task == nullptr) throw std::logic_error("A routine can only wait when started on a RoutineRunner");
  promise_type& child = _routine->_handle.promise();
  if (child.task != nullptr) {
    Routine* routine = _routine;
    RoutineDetail::SuspendUntil(task, parent, [routine] { return routine->Done(); });
    return;
  }
  child.task = task;
  child.continuation = parent;
  _runsChild = true;
  task->leaf = _routine->_handle;
  task->handedOver = true;
}

void Routine::Awaiter::await_resume() {
  if (!_runsChild) return;
  promise_type& child = _routine->_handle.promise();
  // A child's exception surfaces at the parent's co_await, but only for the awaiter that ran the
  // child. One that merely polled returned above without it.
  if (child.error) std::rethrow_exception(std::exchange(child.error, nullptr));
}

// ---- RoutineHandle ----

bool RoutineHandle::Running(const std::weak_ptr<RoutineDetail::Task>& task) {
  auto t = task.lock();
  return t && t->Alive();
}

bool RoutineHandle::IsRunning() const { return Running(_task); }

bool RoutineHandle::operator==(const RoutineHandle& other) const {
  // Comparing ownership instead of locked pointers keeps handles comparable after their task has
  // been freed.
  return _set == other._set && !_task.owner_before(other._task) && !other._task.owner_before(_task);
}

// ---- RoutineRunner ----

RoutineRunner::RoutineRunner() : _state(std::make_shared<RoutineDetail::RunnerState>()) {
  RoutineDetail::CompactRegistry();
  RoutineDetail::Runners().runners.push_back(_state);
}

RoutineRunner::RoutineRunner(RunsLast) : RoutineRunner() { _state->runsLast = true; }

RoutineRunner::~RoutineRunner() { StopAll(); }

RoutineHandle RoutineRunner::Start(Routine routine) {
  if (routine.Done()) return {};
  // A routine that already has a task is being driven elsewhere; a second task would resume the
  // same frame twice.
  if (routine._handle.promise().task != nullptr) throw std::logic_error("Routine is already running");
  auto task = std::make_shared<RoutineDetail::Task>();
  task->root = std::move(routine);
  task->owner = _state.get();
  task->leaf = task->root._handle;
  task->RootPromise().task = task.get();
  // The state may die inside the first step (a routine that destroys its owner).
  std::shared_ptr<RoutineDetail::RunnerState> state = _state;
  // Listed before its first step, so a StopAll called from inside that step reaches it too.
  state->tasks.push_back(task);
  std::exception_ptr failure = RoutineDetail::Resume(*task);
  RoutineDetail::Compact(*state);
  // A failure in the first step goes to the caller of Start, whereas later ones are collected by
  // the frame passes.
  if (failure) std::rethrow_exception(failure);
  return RoutineHandle(task);
}

void RoutineRunner::Stop(const RoutineHandle& handle) {
  auto task = handle._task.lock();
  // Handles from another runner are ignored, as are those whose task is gone.
  if (!task || task->owner != _state.get()) return;
  RoutineDetail::Stop(*task);
  RoutineDetail::Compact(*_state);
}

void RoutineRunner::StopAll() {
  std::shared_ptr<RoutineDetail::RunnerState> state = _state;
  // Destroying a routine can call back into Stop or Start. The raised count prevents compaction
  // under the loop, and rereading the size also stops tasks added meanwhile.
  ++state->iterating;
  for (std::size_t i = 0; i < state->tasks.size(); ++i) {
    std::shared_ptr<RoutineDetail::Task> task = state->tasks[i];
    RoutineDetail::Stop(*task);
  }
  --state->iterating;
  RoutineDetail::Compact(*state);
}

std::size_t RoutineRunner::RunningCount() const {
  // Counts live tasks rather than taking the list size, which may include ended ones awaiting
  // compaction.
  return static_cast<std::size_t>(
      std::count_if(_state->tasks.begin(), _state->tasks.end(), [](const auto& t) { return t->Alive(); }));
}

}  // namespace GameCore
