#pragma once

#include "core/Callback.h"
#include "core/Delegate.h"
#include "core/Routine.h"
#include "core/Runner.h"

namespace Vantor {

// The ad layer's own runner: the framework runner's behaviour with its own state, plus RunAction.
class Runner {
 public:
  static inline GameCore::Callback<> OnAppPause;
  static inline GameCore::Callback<> OnAppResume;

  static void InitRunner();
  static bool IsInitialized();
  static GameCore::RoutineHandle StartRoutine(GameCore::Routine routine);
  static void StopRoutine(const GameCore::RoutineHandle& handle);
  static void CallOnMainThread(GameCore::Action action);
  static void ScheduleUpdate(GameCore::Action action);
  static void UnscheduleUpdate(const GameCore::Action& action);
  static void ScheduleLateUpdate(GameCore::Action action);
  static void UnscheduleLateUpdate(const GameCore::Action& action);

  // Calls the action after `seconds` of scaled game time; zero or less calls it before returning.
  // A missing action is skipped. Returns the handle of the waiting routine.
  static GameCore::RoutineHandle RunAction(float seconds, GameCore::Action action);

  static void ResetForTests();

 private:
  static GameCore::RunnerCore& Core();
};

}  // namespace Vantor
