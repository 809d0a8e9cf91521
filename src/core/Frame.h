#pragma once

#include <cstdint>
#include <string>

#include "core/Callback.h"
#include "core/Routine.h"

namespace GameCore {

enum class FramePhase { Update, LateUpdate, EndOfFrame };

// The frame loop as core sees it. The platform's loop (or a test's plain loop) calls Begin once per
// frame and then Run for each phase in order. Main thread only.
class Frame {
 public:
  // Starts a frame: frame count +1, unscaled time += dt, scaled game time += dt * TimeScale().
  // A negative or non-finite dt throws std::logic_error.
  static void Begin(float unscaledDeltaTime);
  // Update: every RoutineHost's OnUpdate (the runners' update lists), then routines waiting for a
  // frame, for seconds, or on a predicate. LateUpdate: every RoutineHost's OnLateUpdate.
  // EndOfFrame: routines waiting for the end of the frame, then the main-thread updaters.
  // A failure ends only the piece of work that threw; the phase goes on, and the first failure is
  // rethrown when the phase is done (later ones are logged).
  static void Run(FramePhase phase);
  // true: every RoutineHost's OnAppPause; false: OnAppResume.
  static void SetPaused(bool paused);
  static bool IsPaused();
  // Begin + the three phases; rethrows the first failure after all three ran.
  static void Step(float dt);

  static float DeltaTime();
  static float UnscaledDeltaTime();
  static double Time();          // scaled game time, seconds since start
  static double UnscaledTime();  // frame time without scaling, seconds since start
  static std::uint64_t FrameCount();
  // End-of-frame phases begun so far.
  static std::uint64_t EndOfFrameCount();
  static float TimeScale();
  // Negative or non-finite throws std::logic_error.
  static void SetTimeScale(float scale);

  // Back to frame 0, time 0, scale 1, not paused. Reset the runners first (they hold routines that
  // wait on this clock).
  static void ResetForTests();
};

// The behaviour on a runner's scene object: the platform drives it through these callbacks. Each
// is invoked only when set. Live hosts are driven by Frame in the order they were created.
class RoutineHost {
 public:
  explicit RoutineHost(std::string objectName);
  ~RoutineHost();
  RoutineHost(const RoutineHost&) = delete;
  RoutineHost& operator=(const RoutineHost&) = delete;

  const std::string& ObjectName() const { return _objectName; }

  Callback<> OnUpdate;
  Callback<> OnLateUpdate;
  Callback<> OnAppPause;
  Callback<> OnAppResume;

 private:
  std::string _objectName;
};

}  // namespace GameCore
