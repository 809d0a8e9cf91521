/*
 * Forwards the static runner calls to one RunnerCore, created by whichever call comes first, and
 * adds a delayed action built as a coroutine on top of StartRoutine.
 */
#include "core/VantorRunner.h"

namespace Vantor {

using GameCore::Action;
using GameCore::Routine;
using GameCore::RoutineHandle;

namespace {

// The action is a by-value parameter, so the coroutine frame owns it during the wait; a reference
// could dangle once RunAction has returned.
Routine RunActionRoutine(float seconds, Action action) {
  if (seconds > 0) co_await GameCore::WaitForSeconds(seconds);
  if (action) action();
}

}  // namespace

// Never destroyed, like the framework runner's state.
GameCore::RunnerCore& Runner::Core() {
  // Calls made while other statics are being destroyed still find a live core.
  static GameCore::RunnerCore* core = new GameCore::RunnerCore("_VADRunner", OnAppPause, OnAppResume);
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

// At zero seconds or less the routine has no wait to suspend on before the action.
RoutineHandle Runner::RunAction(float seconds, Action action) {
  return StartRoutine(RunActionRoutine(seconds, std::move(action)));
}

void Runner::ResetForTests() { Core().Reset(); }

}  // namespace Vantor
