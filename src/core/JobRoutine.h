#pragma once

#include <optional>

#include "core/Job.h"
#include "core/Routine.h"

namespace GameCore {

// Finishes when the routine from ExecuteRoutine has ended; the routine runs on the main-thread runner.
class RoutineJob : public Job {
 public:
  // Stops the routine if it still runs.
  ~RoutineJob() override;
  bool FinishAfterExecution() const override { return false; }

 protected:
  void Execute() override;
  virtual Routine ExecuteRoutine() = 0;

 private:
  Routine RunAndFinish();

  RoutineHandle _routine;
};

// Waits for a routine to run to its end, or for a wait instruction; with neither it ends at once.
class FuncRoutineJob : public RoutineJob {
 public:
  explicit FuncRoutineJob(Routine func) : _func(std::move(func)) {}
  explicit FuncRoutineJob(WaitInstruction yieldInstruction)
      : _yieldInstruction(std::move(yieldInstruction)) {}

 protected:
  Routine ExecuteRoutine() override;

 private:
  Routine _func;
  std::optional<WaitInstruction> _yieldInstruction;
};

}  // namespace GameCore
