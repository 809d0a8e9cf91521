/*
 * Runs child jobs in dependency order or one after another and presents them as a single job.
 * Execute subscribes to the children and then runs the first ones; each child's OnFinished leads
 * to OnChildFinished, which starts what comes next or, after the last child, unsubscribes and
 * finishes the group. Progress reports only set a flag, and a routine turns them into a weighted
 * mean.
 */
#include "core/JobGroup.h"

#include <stdexcept>

#include "core/Runner.h"
#include "platform/log/Log.h"

namespace GameCore {

JobGroup::~JobGroup() { StopWatching(); }

void JobGroup::StartWatching() {
  // Keeps a snapshot of the listeners, so StopWatching removes the same ones it added even if
  // OnWillStart changes in between.
  _forwardedWillStart = OnWillStart.Handlers();
  auto progressed = Delegate<Job*, float>::From<&JobGroup::OnChildProgressed>(this);
  auto finished = Delegate<Job*>::From<&JobGroup::OnChildFinishedHandler>(this);
  _totalWeight = 0;
  _watched = ChildJobs();
  for (const auto& child : _watched) {
    for (const auto& listener : _forwardedWillStart) child->OnWillStart.Add(listener);
    child->OnProgressed.Add(progressed);
    child->OnFinished.Add(finished);
    _totalWeight += child->Weight();
  }
  _updateRoutine = Runner::StartRoutine(ProgressRoutine());
}

void JobGroup::StopWatching() {
  Runner::StopRoutine(_updateRoutine);
  _updateRoutine = {};
  auto progressed = Delegate<Job*, float>::From<&JobGroup::OnChildProgressed>(this);
  auto finished = Delegate<Job*>::From<&JobGroup::OnChildFinishedHandler>(this);
  for (const auto& child : _watched) {
    for (const auto& listener : _forwardedWillStart) child->OnWillStart.Remove(listener);
    child->OnProgressed.Remove(progressed);
    child->OnFinished.Remove(finished);
  }
  _forwardedWillStart.clear();
  _watched.clear();
}

void JobGroup::OnChildProgressed(Job*, float) { _hasProgressUpdated = true; }

Routine JobGroup::ProgressRoutine() {
  while (true) {
    // The flag is cleared before the sum is taken, so a report that arrives from another thread
    // during the loop sets it again and is counted in the next pass.
    if (_hasProgressUpdated.exchange(false)) {
      float sum = 0;
      for (const auto& child : _watched) sum += child->Progress() * child->Weight();
      // With weights 1 and 3 and progress 1 and 0.5, the sum is 2.5 and the group reports 2.5 / 4
      // = 0.625. A total weight of zero gives 0 instead of a division by zero.
      SetProgress(_totalWeight > 0 ? sum / _totalWeight : 0.0f);
    }
    co_await WaitForEndOfFrame();
  }
}

DependencyJobHelper& DependencyJobHelper::DependsOn(const std::vector<std::shared_ptr<Job>>& jobs) {
  for (auto& entry : *_dependencyJobs) {
    // The entry is looked up by job each time, because a later Add may reallocate the vector and a
    // stored reference to the entry would dangle.
    if (entry.first != currentJob) continue;
    for (const auto& job : jobs)
      if (job) entry.second.push_back(job.get());
    break;
  }
  return *this;
}

DependencyJobHelper& DependencyJobHelper::DependsOn(const std::vector<DependencyJobHelper>& records) {
  std::vector<std::shared_ptr<Job>> jobs;
  for (const auto& record : records) jobs.push_back(record.currentJob);
  return DependsOn(jobs);
}

std::optional<DependencyJobHelper> GroupJob::Add(std::shared_ptr<Job> job) {
  if (!job) return std::nullopt;
  for (const auto& entry : _dependencyJobs) {
    if (entry.first == job) {
      Platform::Log::Error("Job is already added, ignore");
      return std::nullopt;
    }
  }
  _dependencyJobs.emplace_back(job, std::vector<Job*>{});
  return DependencyJobHelper(&_dependencyJobs, std::move(job));
}

std::vector<std::shared_ptr<Job>> GroupJob::ChildJobs() const {
  std::vector<std::shared_ptr<Job>> children;
  children.reserve(_dependencyJobs.size());
  for (const auto& entry : _dependencyJobs) children.push_back(entry.first);
  return children;
}

void GroupJob::Execute() {
  if (_dependencyJobs.empty()) {
    Platform::Log::Error("[Job] Group is empty");
    Finish();
    return;
  }
  StartWatching();
  // By index: a child that finishes inside Run may start others through the finish handler.
  for (std::size_t i = 0; i < _dependencyJobs.size(); ++i) {
    auto& [child, dependencies] = _dependencyJobs[i];
    // The Idle test skips children already started from the finish handler. If B waits for A and A
    // finishes inside Run, the handler empties B's list and runs B, so this loop must not run it
    // again.
    if (child->State() == JobState::Idle && dependencies.empty()) child->Run();
  }
}

void GroupJob::OnChildFinished(Job* job) {
  bool allFinished = true;
  for (const auto& entry : _dependencyJobs)
    allFinished = allFinished && entry.first->State() == JobState::Finish;
  if (allFinished) {
    // Watching ends before Finish, so the progress routine no longer writes the group's progress
    // once Finish has set it to 1.
    StopWatching();
    Finish();
    return;
  }
  for (std::size_t i = 0; i < _dependencyJobs.size(); ++i) {
    auto& [child, dependencies] = _dependencyJobs[i];
    if (child->State() != JobState::Idle) continue;
    auto it = std::find(dependencies.begin(), dependencies.end(), job);
    if (it == dependencies.end()) continue;
    dependencies.erase(it);
    if (dependencies.empty()) child->Run();
  }
}

void SequenceGroupJob::AddOne(std::shared_ptr<Job> job) {
  if (job && std::find(_jobs.begin(), _jobs.end(), job) != _jobs.end()) {
    Platform::Log::Error("Job is already added, ignore");
    return;
  }
  _jobs.push_back(std::move(job));
}

std::vector<std::shared_ptr<Job>> SequenceGroupJob::ChildJobs() const { return _jobs; }

void SequenceGroupJob::Execute() {
  // Null entries accepted by Add are dropped here, before the children are subscribed to and
  // before indexes are used to find the next job.
  std::erase(_jobs, nullptr);
  if (_jobs.empty()) {
    Platform::Log::Error("[Job] Group is empty");
    Finish();
    return;
  }
  StartWatching();
  _jobs.front()->Run();
}

void SequenceGroupJob::OnChildFinished(Job* job) {
  auto it = std::find_if(_jobs.begin(), _jobs.end(), [job](const auto& j) { return j.get() == job; });
  if (it == _jobs.end()) throw std::logic_error("[Job] Imposibruuuuuuuuuu!");
  std::size_t index = static_cast<std::size_t>(it - _jobs.begin());
  if (index + 1 == _jobs.size()) {
    StopWatching();
    Finish();
    return;
  }
  // A job that finishes inside Run re-enters this method before Run returns, so such jobs nest on
  // the call stack.
  _jobs[index + 1]->Run();
}

}  // namespace GameCore
