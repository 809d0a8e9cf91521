/*
 * Runs a job as a coroutine: Execute starts a wrapper that awaits the routine from ExecuteRoutine
 * and then calls Finish, which an exception skips.
 */
#include "core/JobRoutine.h"

#include "core/Runner.h"

namespace GameCore {

RoutineJob::~RoutineJob() { Runner::StopRoutine(_routine); }

void RoutineJob::Execute() { _routine = Runner::StartRoutine(RunAndFinish()); }

Routine RoutineJob::RunAndFinish() {
  Routine routine = ExecuteRoutine();
  co_await routine;
  Finish();
}

Routine FuncRoutineJob::ExecuteRoutine() {
  if (_func) co_await _func;
  if (_yieldInstruction) co_await *_yieldInstruction;
}

}  // namespace GameCore
