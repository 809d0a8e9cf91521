#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Job.h"
#include "core/Routine.h"

namespace GameCore {

// What both groups share: forwarding their OnWillStart listeners to the children, listening to the
// children's progress and end, and a progress routine that sets the weighted mean of the children's
// progress at most once per frame. A group owns its children.
class JobGroup : public Job {
 public:
  // Stops the progress routine and unsubscribes from children that are still running.
  ~JobGroup() override;
  bool FinishAfterExecution() const override { return false; }

 protected:
  virtual std::vector<std::shared_ptr<Job>> ChildJobs() const = 0;
  virtual void OnChildFinished(Job* job) = 0;

  // Subscribes to every child, sums the weights and starts the progress routine.
  void StartWatching();
  // Stops the progress routine and removes the listeners StartWatching added.
  void StopWatching();

  RoutineHandle _updateRoutine;
  float _totalWeight = 0;
  // Set from any thread (a thread job's progress), read by the progress routine.
  std::atomic<bool> _hasProgressUpdated{false};

 private:
  void OnChildProgressed(Job* job, float progress);
  void OnChildFinishedHandler(Job* job) { OnChildFinished(job); }
  Routine ProgressRoutine();

  std::vector<Callback<Job*>::Handler> _forwardedWillStart;
  // The children subscribed to; shared, so they outlive the subclass's members in the destructor.
  std::vector<std::shared_ptr<Job>> _watched;
};

class GroupJob;

// Returned by GroupJob::Add: declares what the job just added waits for. Valid while its group lives.
class DependencyJobHelper {
 public:
  using DependencyMap = std::vector<std::pair<std::shared_ptr<Job>, std::vector<Job*>>>;

  DependencyJobHelper(DependencyMap* dependencyJobs, std::shared_ptr<Job> job)
      : _dependencyJobs(dependencyJobs), currentJob(std::move(job)) {}

  // Dependencies must be children of the same group: only children report their end to it.
  // Missing jobs are skipped.
  DependencyJobHelper& DependsOn(const std::vector<std::shared_ptr<Job>>& jobs);
  DependencyJobHelper& DependsOn(const std::vector<DependencyJobHelper>& records);
  template <typename... Jobs>
  requires(sizeof...(Jobs) > 0 && (std::convertible_to<const Jobs&, std::shared_ptr<Job>> &&
                                   ...)) DependencyJobHelper& DependsOn(const Jobs&... jobs) {
    return DependsOn(std::vector<std::shared_ptr<Job>>{std::shared_ptr<Job>(jobs)...});
  }
  template <typename... Records>
  requires(sizeof...(Records) > 0 && (std::same_as<Records, DependencyJobHelper> &&
                                      ...)) DependencyJobHelper& DependsOn(const Records&... records) {
    return DependsOn(std::vector<DependencyJobHelper>{records...});
  }

 private:
  DependencyMap* _dependencyJobs;

 public:
  std::shared_ptr<Job> currentJob;
};

// Runs each child as soon as every job it depends on has finished; finishes after the last child.
class GroupJob : public JobGroup {
 public:
  GroupJob() = default;
  // A missing job gives none; a job already added logs "Job is already added, ignore" and gives none.
  std::optional<DependencyJobHelper> Add(std::shared_ptr<Job> job);

 protected:
  void Execute() override;
  std::vector<std::shared_ptr<Job>> ChildJobs() const override;
  void OnChildFinished(Job* job) override;

 private:
  // Children in the order added, each with the jobs it still waits for.
  DependencyJobHelper::DependencyMap _dependencyJobs;
};

// Runs its children one after another; consecutive plain jobs run back to back inside one call.
class SequenceGroupJob : public JobGroup {
 public:
  SequenceGroupJob() = default;
  template <typename... Jobs>
  requires(sizeof...(Jobs) > 0 && (std::convertible_to<Jobs, std::shared_ptr<Job>> &&
                                   ...)) explicit SequenceGroupJob(Jobs&&... jobs) {
    Add(std::forward<Jobs>(jobs)...);
  }

  // Missing entries are kept and skipped at Execute; a job already in the sequence logs
  // "Job is already added, ignore" and is not added again.
  template <typename... Jobs>
  requires(std::convertible_to<Jobs, std::shared_ptr<Job>>&&...) void Add(Jobs&&... jobs) {
    (AddOne(std::shared_ptr<Job>(std::forward<Jobs>(jobs))), ...);
  }

 protected:
  void Execute() override;
  std::vector<std::shared_ptr<Job>> ChildJobs() const override;
  // A job that is not in the sequence throws std::logic_error "[Job] Imposibruuuuuuuuuu!".
  void OnChildFinished(Job* job) override;

 private:
  void AddOne(std::shared_ptr<Job> job);

  std::vector<std::shared_ptr<Job>> _jobs;
};

}  // namespace GameCore
