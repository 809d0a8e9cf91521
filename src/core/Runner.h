#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/Delegate.h"
#include "core/Frame.h"
#include "core/Routine.h"

namespace GameCore {

// The state and behaviour shared by the framework's runner and the ad layer's copy; each static
// facade owns one instance, so the two share nothing.
class RunnerCore {
 public:
  RunnerCore(std::string objectName, Callback<>& onAppPause, Callback<>& onAppResume);
  ~RunnerCore();

  void InitRunner();
  bool IsInitialized() const { return _routineHost != nullptr; }
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void CallOnMainThread(Action action);
  void ScheduleUpdate(Action action);
  void UnscheduleUpdate(const Action& action);
  void ScheduleLateUpdate(Action action);
  void UnscheduleLateUpdate(const Action& action);
  const RoutineHost* Host() const { return _routineHost.get(); }
  void Reset();

 private:
  void UpdatePass();
  void LatePass();
  void PauseForwarding();
  void ResumeForwarding();
  void RunMainThreadActions();
  Routine MainThreadUpdater();
  static void RunPass(const std::vector<Action>& list);

  std::string _objectName;
  Callback<>& _onAppPause;
  Callback<>& _onAppResume;
  // The runner's scene object: its behaviour and the routines started on it.
  std::unique_ptr<RoutineHost> _routineHost;
  std::unique_ptr<RoutineRunner> _routines;
  std::unique_ptr<RoutineRunner> _updaterRoutines;
  std::vector<Action> _mainThreadActionQueue;
  std::vector<Action> _updateActionQueue;
  std::vector<Action> _lateUpdateActionQueue;
  std::recursive_mutex _lockCall;
};

// Gives code that is not a scene object the frame loop: routines, per-frame actions, pause and
// resume, and work handed to the main thread from other threads.
class Runner {
 public:
  static inline Callback<> OnAppPause;
  static inline Callback<> OnAppResume;

  // Once at start-up (and in tests); later calls do nothing. Actions scheduled or handed over
  // before it wait and start running once it has run.
  static void InitRunner();
  static bool IsInitialized();
  // Runs the first step inside the call. Before InitRunner: std::logic_error.
  static RoutineHandle StartRoutine(Routine routine);
  // An empty or finished handle: nothing.
  static void StopRoutine(const RoutineHandle& handle);
  // Any thread. Runs at the end of this frame (or the next one once this frame's pass has begun).
  // An empty action throws std::logic_error "Function can not be null". A handed-over action that
  // throws is logged and the batch goes on, so later work keeps arriving.
  static void CallOnMainThread(Action action);
  // Main thread only. Scheduling the same action twice makes it run twice per frame; unscheduling
  // removes the first equal entry. An action that throws ends that frame's pass; the exception
  // reaches the caller of Frame::Run.
  static void ScheduleUpdate(Action action);
  static void UnscheduleUpdate(const Action& action);
  static void ScheduleLateUpdate(Action action);
  static void UnscheduleLateUpdate(const Action& action);

  // Stops every routine, drops the scene object, every list and both callbacks.
  static void ResetForTests();

 private:
  static RunnerCore& Core();
};

}  // namespace GameCore
