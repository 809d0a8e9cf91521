#include "core/Runner.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log/Log.h"

namespace GameCore {

RunnerCore::RunnerCore(std::string objectName, Callback<>& onAppPause, Callback<>& onAppResume)
    : _objectName(std::move(objectName)), _onAppPause(onAppPause), _onAppResume(onAppResume) {}

RunnerCore::~RunnerCore() { Reset(); }

void RunnerCore::InitRunner() {
  if (_routineHost) return;
  _routineHost = std::make_unique<RoutineHost>(_objectName);
  _routineHost->OnUpdate += Action::From<&RunnerCore::UpdatePass>(this);
  _routineHost->OnLateUpdate += Action::From<&RunnerCore::LatePass>(this);
  _routineHost->OnAppPause += Action::From<&RunnerCore::PauseForwarding>(this);
  _routineHost->OnAppResume += Action::From<&RunnerCore::ResumeForwarding>(this);
  _routines = std::make_unique<RoutineRunner>();
  _updaterRoutines.reset(new RoutineRunner(RoutineRunner::RunsLast{}));
  _updaterRoutines->Start(MainThreadUpdater());
}

RoutineHandle RunnerCore::StartRoutine(Routine routine) {
  if (!_routines) throw std::logic_error("InitRunner must run before a routine can start");
  return _routines->Start(std::move(routine));
}

void RunnerCore::StopRoutine(const RoutineHandle& handle) {
  if (_routines) _routines->Stop(handle);
}

void RunnerCore::CallOnMainThread(Action action) {
  if (!action) throw std::logic_error("Function can not be null");
  std::lock_guard lock(_lockCall);
  _mainThreadActionQueue.push_back(std::move(action));
}

void RunnerCore::ScheduleUpdate(Action action) { _updateActionQueue.push_back(std::move(action)); }

void RunnerCore::UnscheduleUpdate(const Action& action) {
  auto it = std::find(_updateActionQueue.begin(), _updateActionQueue.end(), action);
  if (it != _updateActionQueue.end()) _updateActionQueue.erase(it);
}

void RunnerCore::ScheduleLateUpdate(Action action) { _lateUpdateActionQueue.push_back(std::move(action)); }

void RunnerCore::UnscheduleLateUpdate(const Action& action) {
  auto it = std::find(_lateUpdateActionQueue.begin(), _lateUpdateActionQueue.end(), action);
  if (it != _lateUpdateActionQueue.end()) _lateUpdateActionQueue.erase(it);
}

void RunnerCore::Reset() {
  // Routines first: their destructors may still unschedule or hand over work.
  _updaterRoutines.reset();
  _routines.reset();
  _routineHost.reset();
  {
    std::lock_guard lock(_lockCall);
    _mainThreadActionQueue.clear();
  }
  _updateActionQueue.clear();
  _lateUpdateActionQueue.clear();
  _onAppPause.Clear();
  _onAppResume.Clear();
}

// By position with the length re-read each step: an action added during the pass runs in it, and
// removing an entry shifts the rest down. A throwing action ends the pass; the list stays as it is.
void RunnerCore::RunPass(const std::vector<Action>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    Action action = list[i];  // the entry may move or vanish while it runs
    if (action) action();
  }
}

void RunnerCore::UpdatePass() { RunPass(_updateActionQueue); }
void RunnerCore::LatePass() { RunPass(_lateUpdateActionQueue); }
void RunnerCore::PauseForwarding() { _onAppPause.Invoke(); }
void RunnerCore::ResumeForwarding() { _onAppResume.Invoke(); }

void RunnerCore::RunMainThreadActions() {
  // Held for the whole batch: workers handing over more wait; the main thread re-enters freely.
  std::lock_guard lock(_lockCall);
  for (std::size_t i = 0; i < _mainThreadActionQueue.size(); ++i) {
    Action action = std::move(_mainThreadActionQueue[i]);
    // A failure must not stop the updater: thread jobs report their end through this queue.
    try {
      action();
    } catch (const std::exception& e) {
      Platform::Log::Error("Main-thread action failed: {}", e.what());
    } catch (...) {
      Platform::Log::Error("Main-thread action failed: unknown exception");
    }
  }
  _mainThreadActionQueue.clear();
}

Routine RunnerCore::MainThreadUpdater() {
  while (true) {
    RunMainThreadActions();
    co_await WaitForEndOfFrame();
  }
}

// Never destroyed: worker threads may still hand over work while statics are torn down.
RunnerCore& Runner::Core() {
  static RunnerCore* core = new RunnerCore("_Runner", OnAppPause, OnAppResume);
  return *core;
}

void Runner::InitRunner() { Core().InitRunner(); }
bool Runner::IsInitialized() { return Core().IsInitialized(); }
RoutineHandle Runner::StartRoutine(Routine routine) { return Core().StartRoutine(std::move(routine)); }
void Runner::StopRoutine(const RoutineHandle& handle) { Core().StopRoutine(handle); }
void Runner::CallOnMainThread(Action action) { Core().CallOnMainThread(std::move(action)); }
void Runner::ScheduleUpdate(Action action) { Core().ScheduleUpdate(std::move(action)); }
void Runner::UnscheduleUpdate(const Action& action) { Core().UnscheduleUpdate(action); }
void Runner::ScheduleLateUpdate(Action action) { Core().ScheduleLateUpdate(std::move(action)); }
void Runner::UnscheduleLateUpdate(const Action& action) { Core().UnscheduleLateUpdate(action); }
void Runner::ResetForTests() { Core().Reset(); }

}  // namespace GameCore
