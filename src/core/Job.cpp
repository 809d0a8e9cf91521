/*
 * Takes a job from start to end and tells its listeners about each step. Run stamps the start
 * time, enters Running, resets progress, and calls Execute; Finish follows at once or is called
 * later by the job itself, depending on FinishAfterExecution.
 */
#include "core/Job.h"

#include <cmath>
#include <typeindex>

#include "core/TypeName.h"
#include "platform/app/AppInfo.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace GameCore {

namespace {

float Now() { return static_cast<float>(Platform::Clock::Get().RealtimeSinceStartup()); }

}  // namespace

void Job::SetProgress(float value) {
  // NaN would otherwise pass the clamp and poison a group's mean.
  _progress = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  OnProgressed.Invoke(this, _progress);
}

void Job::Run() {
  startTime = Now();
  if (Platform::AppInfo::IsDevelopmentBuild()) {
    Platform::Log::Info("[Job] <color=#2e8299>Start <b>{}</b>: {:.2f}s</color>", TypeName(typeid(*this)),
                        Now());
  }
  SetState(JobState::Running);
  SetProgress(0);
  OnWillStart.Invoke(this);
  Execute();
  if (FinishAfterExecution()) Finish();
}

void Job::Finish() {
  float now = Now();
  Platform::Log::Info("[Job] <color=#2e9947>Finish <b>{}</b>: {:.2f}s - Total: {:.2f}</color>",
                      TypeName(typeid(*this)), now, now - startTime);
  // The state changes before OnFinished fires because a group's finish handler reads its
  // children's State() to decide whether all of them are done.
  SetState(JobState::Finish);
  SetProgress(1);
  OnFinished.Invoke(this);
}

}  // namespace GameCore
