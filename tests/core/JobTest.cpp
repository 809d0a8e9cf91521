/*
 * Checks jobs on their own, jobs driven by routines, and groups that run their children in
 * sequence or by dependency. Run starts a job; a plain one finishes inside that call, while a
 * routine job stays Running until frames are stepped, so the tests move time on with Frame::Step.
 * Listeners write into local traces and counters that are compared afterwards. The runner, the
 * frame clock and the build switches are global, which is why the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Job.h"
#include "core/JobGroup.h"
#include "core/JobRoutine.h"
#include "core/Runner.h"
#include "platform/app/AppInfo.h"
#include "support/LogCapture.h"

using namespace GameCore;
using Platform::AppInfo;
using Platform::LogLevel;

namespace {

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test may have left in the global runner and clock before the runner
    // is started anew.
    Reset();
    Runner::InitRunner();
  }
  void TearDown() override {
    Reset();
    // Both switches apply to the whole process, so a test that sets them must not pass them on to
    // the next.
    AppInfo::OverrideDebugBuild(std::nullopt);
    AppInfo::SetDevelopmentEnvironment(false);
  }
  static void Reset() {
    Runner::ResetForTests();
    Frame::ResetForTests();
  }
};

// A plain job that writes its name into a shared trace.
std::shared_ptr<LambdaJob> Traced(std::vector<std::string>& trace, std::string name) {
  // The name is captured by value because the parameter ends with this function. The trace is
  // captured by reference and must outlive the job.
  return std::make_shared<LambdaJob>([&trace, name] { trace.push_back(name); });
}

// Runs until its flag is set, so a test decides when it ends.
Routine WaitForFlag(const bool* flag) {
  // The flag is read through the pointer at each check, so the bool has to live as long as the
  // routine.
  co_await WaitUntil([flag] { return *flag; });
}

// Never finishes by itself; the test sets its progress.
class ManualJob : public Job {
 public:
  // Keeps the job Running after Execute returns.
  bool FinishAfterExecution() const override { return false; }

 protected:
  void Execute() override {}
};

// A child that reports some other job's end, as a broken job might.
class StrangerReportingJob : public Job {
 protected:
  // Passes a pointer to a job the listening group has never been given.
  void Execute() override { OnFinished.Invoke(&_stranger); }

 private:
  ManualJob _stranger;
};

// The "[Job] " lines with their tags stripped down to "Start X" / "Finish X".
std::vector<std::string> JobLines(const TestSupport::LogCapture& log) {
  std::vector<std::string> lines;
  // The pattern must cover the whole line. Group 1 is the verb and group 2 the job's type name;
  // times and colours are dropped, as they would make the comparison brittle.
  std::regex pattern(R"(^\[Job\] <color=#[0-9a-f]{6}>(Start|Finish) <b>(\w+)</b>: .*</color>$)");
  for (const auto& text : log.Texts()) {
    std::smatch m;
    if (std::regex_match(text, m, pattern)) lines.push_back(m[1].str() + " " + m[2].str());
  }
  return lines;
}

TEST_F(JobTest, SequenceOfPlainJobsFinishesInsideRunWithItsLogLines) {
  AppInfo::OverrideDebugBuild(true);
  TestSupport::LogCapture log;
  std::vector<std::string> trace;
  SequenceGroupJob sequence(Traced(trace, "a"), Traced(trace, "b"), Traced(trace, "c"));
  int finished = 0;
  sequence.OnFinished.Add([&](Job* job) {
    EXPECT_EQ(job, &sequence);
    ++finished;
  });

  sequence.Run();

  EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(sequence.State(), JobState::Finish);
  EXPECT_FLOAT_EQ(sequence.Progress(), 1);
  EXPECT_EQ(JobLines(log),
            (std::vector<std::string>{"Start SequenceGroupJob", "Start LambdaJob", "Finish LambdaJob",
                                      "Start LambdaJob", "Finish LambdaJob", "Start LambdaJob",
                                      "Finish LambdaJob", "Finish SequenceGroupJob"}));
  // Here the full format counts, colours included: a Finish line has two times, a Start line one.
  // The sequence's own lines carry another name, so three children give three matches each.
  std::regex exact(
      R"(^\[Job\] <color=#2e9947>Finish <b>LambdaJob</b>: \d+\.\d\ds - Total: \d+\.\d\d</color>$)");
  std::regex start(R"(^\[Job\] <color=#2e8299>Start <b>LambdaJob</b>: \d+\.\d\ds</color>$)");
  int exactFinish = 0, exactStart = 0;
  for (const auto& text : log.Texts()) {
    exactFinish += std::regex_match(text, exact);
    exactStart += std::regex_match(text, start);
  }
  EXPECT_EQ(exactFinish, 3);
  EXPECT_EQ(exactStart, 3);
}

TEST_F(JobTest, OutsideADevelopmentBuildOnlyTheFinishLinesAreLogged) {
  // Forces the setting, so the result does not depend on how the tests themselves were built.
  AppInfo::OverrideDebugBuild(false);
  AppInfo::SetDevelopmentEnvironment(false);
  TestSupport::LogCapture log;
  LambdaJob job([] {});
  job.Run();
  EXPECT_EQ(JobLines(log), (std::vector<std::string>{"Finish LambdaJob"}));
}

TEST_F(JobTest, RunCallsListenersInOrderAndCarriesTheJob) {
  std::vector<std::string> trace;
  LambdaJob job([&] { trace.push_back("execute"); });
  job.OnWillStart.Add([&](Job* j) { trace.push_back(j == &job ? "will start" : "wrong job"); });
  job.OnProgressed.Add(
      [&](Job*, float p) { trace.push_back("progress " + std::to_string(static_cast<int>(p))); });
  job.OnFinished.Add([&](Job*) { trace.push_back("finished"); });
  EXPECT_EQ(job.State(), JobState::Idle);
  job.Run();
  // Progress 0 is reported even before the start is announced, and progress 1 before the finish.
  EXPECT_EQ(trace,
            (std::vector<std::string>{"progress 0", "will start", "execute", "progress 1", "finished"}));
}

TEST_F(JobTest, ProgressIsClampedBeforeItIsStoredAndReported) {
  struct Case {
    float written;
    float stored;
  };
  // NaN has its own case because it compares false with every number and can slip through an
  // ordinary range check. It must end up as 0.
  const Case cases[] = {{1.7f, 1}, {-0.2f, 0}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {NAN, 0}};
  for (const auto& c : cases) {
    ManualJob job;
    // No clamped value can be -1, so a listener that was not called shows up as a failure.
    float reported = -1;
    job.OnProgressed.Add([&](Job*, float p) { reported = p; });
    job.SetProgress(c.written);
    EXPECT_FLOAT_EQ(job.Progress(), c.stored) << c.written;
    EXPECT_FLOAT_EQ(reported, c.stored) << c.written;
  }
}

TEST_F(JobTest, RoutineJobHoldsTheSequenceUntilItsRoutineEnds) {
  bool release = false;
  std::vector<std::string> trace;
  auto routineJob = std::make_shared<FuncRoutineJob>(WaitForFlag(&release));
  SequenceGroupJob sequence(routineJob, Traced(trace, "second"));

  sequence.Run();
  EXPECT_EQ(routineJob->State(), JobState::Running);
  EXPECT_EQ(sequence.State(), JobState::Running);
  Frame::Step(0.1f);
  Frame::Step(0.1f);
  EXPECT_TRUE(trace.empty());

  release = true;
  // One step is enough for the whole chain: the routine sees the flag and ends, its job finishes,
  // the second child runs and the sequence finishes.
  Frame::Step(0.1f);
  EXPECT_EQ(routineJob->State(), JobState::Finish);
  EXPECT_EQ(trace, (std::vector<std::string>{"second"}));
  EXPECT_EQ(sequence.State(), JobState::Finish);
}

TEST_F(JobTest, FuncRoutineJobWaitsForItsInstructionOrEndsAtOnce) {
  // Steps of 0.1 s give 0.1 and 0.2, both short of 0.25; the third passes it.
  FuncRoutineJob waits(WaitForSeconds(0.25f));
  waits.Run();
  Frame::Step(0.1f);
  Frame::Step(0.1f);
  EXPECT_EQ(waits.State(), JobState::Running);
  Frame::Step(0.1f);
  EXPECT_EQ(waits.State(), JobState::Finish);

  // A routine without a body has nothing to wait for, so the job finishes inside Run.
  FuncRoutineJob empty{Routine()};
  empty.Run();
  EXPECT_EQ(empty.State(), JobState::Finish);
}

TEST_F(JobTest, DestroyingARunningRoutineJobStopsItsRoutine) {
  bool release = false;
  int finished = 0;
  {
    // The job is destroyed while its routine still waits. If the routine lived on, the next step
    // would resume it and report to a job that no longer exists.
    FuncRoutineJob job(WaitForFlag(&release));
    job.OnFinished.Add([&](Job*) { ++finished; });
    job.Run();
  }
  release = true;
  Frame::Step(0.1f);
  EXPECT_EQ(finished, 0);
}

TEST_F(JobTest, SequenceSkipsMissingEntriesAndIgnoresADuplicate) {
  TestSupport::LogCapture log;
  std::vector<std::string> trace;
  auto a = Traced(trace, "a");
  // The null entry is left out of the run. Adding the same job object again is refused with an
  // error, so it runs once.
  SequenceGroupJob sequence(a, std::shared_ptr<Job>(), Traced(trace, "b"));
  sequence.Add(a);
  EXPECT_EQ(log.Count(LogLevel::Error, "Job is already added, ignore"), 1);
  sequence.Run();
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sequence.State(), JobState::Finish);
}

TEST_F(JobTest, EmptyGroupsLogAnErrorAndFinishAtOnce) {
  TestSupport::LogCapture log;
  SequenceGroupJob sequence;
  // A group given nothing but null entries counts as empty too.
  SequenceGroupJob onlyMissing(std::shared_ptr<Job>{});
  GroupJob group;
  sequence.Run();
  onlyMissing.Run();
  group.Run();
  EXPECT_EQ(log.Count(LogLevel::Error, "[Job] Group is empty"), 3);
  EXPECT_EQ(sequence.State(), JobState::Finish);
  EXPECT_EQ(onlyMissing.State(), JobState::Finish);
  EXPECT_EQ(group.State(), JobState::Finish);
}

TEST_F(JobTest, FinishReportFromAJobOutsideTheSequenceThrows) {
  SequenceGroupJob sequence(std::make_shared<StrangerReportingJob>());
  try {
    // The wrong report comes while Run is still on the stack, so the exception reaches this
    // caller.
    sequence.Run();
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "[Job] Imposibruuuuuuuuuu!");
  }
}

TEST_F(JobTest, GroupJobStartsChildrenAsTheirDependenciesFinish) {
  bool releaseA = false;
  std::vector<std::string> trace;
  auto a = std::make_shared<FuncRoutineJob>(WaitForFlag(&releaseA));
  auto b = Traced(trace, "b");
  auto c = Traced(trace, "c");
  GroupJob group;
  auto recordA = group.Add(a);
  ASSERT_TRUE(recordA);
  // Add returns a record on which dependencies are declared. Job c has none and runs at once,
  // although it was added after b.
  group.Add(b)->DependsOn(*recordA);
  group.Add(c);
  int finished = 0;
  group.OnFinished.Add([&](Job*) { ++finished; });

  group.Run();
  EXPECT_EQ(a->State(), JobState::Running);
  EXPECT_EQ(b->State(), JobState::Idle);
  EXPECT_EQ(trace, (std::vector<std::string>{"c"}));
  EXPECT_EQ(finished, 0);

  releaseA = true;
  // The end of a starts b, and since b finishes immediately the group ends within the same step.
  Frame::Step(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(group.State(), JobState::Finish);
}

TEST_F(JobTest, GroupJobWaitsForEveryDependencyAndRefusesBadAdds) {
  TestSupport::LogCapture log;
  bool releaseA = false, releaseB = false;
  std::vector<std::string> trace;
  auto a = std::make_shared<FuncRoutineJob>(WaitForFlag(&releaseA));
  auto b = std::make_shared<FuncRoutineJob>(WaitForFlag(&releaseB));
  auto last = Traced(trace, "last");
  GroupJob group;
  // The dependencies are named before those jobs are in the group, so the order of the Add calls
  // is free here.
  group.Add(last)->DependsOn(a, b);
  group.Add(a);
  group.Add(b);
  EXPECT_FALSE(group.Add(a));
  // A null job is refused as well, but it is not reported as a duplicate, so the count below stays
  // at one.
  EXPECT_FALSE(group.Add(nullptr));
  EXPECT_EQ(log.Count(LogLevel::Error, "Job is already added, ignore"), 1);

  group.Run();
  releaseA = true;
  Frame::Step(0.1f);
  // One of two dependencies is done, which is not enough.
  EXPECT_TRUE(trace.empty());
  releaseB = true;
  Frame::Step(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"last"}));
  EXPECT_EQ(group.State(), JobState::Finish);
}

TEST_F(JobTest, GroupProgressIsTheWeightedMeanOnceAFrame) {
  auto first = std::make_shared<ManualJob>();
  auto second = std::make_shared<ManualJob>();
  GroupJob group;
  group.Add(first);
  group.Add(second);
  std::vector<float> reported;
  group.OnProgressed.Add([&](Job*, float p) { reported.push_back(p); });

  group.Run();
  // Lets the reports caused by the start go by, so that the list holds just those from the changes
  // below.
  Frame::Step(0.1f);
  reported.clear();

  // Two changes within one frame lead to a single report of the latest state: (0.5 + 0) / 2 =
  // 0.25. The value 0.2 never shows.
  first->SetProgress(0.2f);
  first->SetProgress(0.5f);
  EXPECT_TRUE(reported.empty());
  // The phases are run one at a time to show that the report belongs to the end of the frame.
  Frame::Begin(0.1f);
  Frame::Run(FramePhase::Update);
  Frame::Run(FramePhase::LateUpdate);
  EXPECT_TRUE(reported.empty());
  Frame::Run(FramePhase::EndOfFrame);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_FLOAT_EQ(reported[0], 0.25f);

  Frame::Step(0.1f);
  EXPECT_EQ(reported.size(), 1u);  // nothing changed, nothing reported
}

TEST_F(JobTest, GroupForwardsItsStartListenersAndRemovesItsOwnWhenDone) {
  std::vector<Job*> started;
  auto a = std::make_shared<LambdaJob>([] {});
  bool releaseB = false;
  auto b = std::make_shared<FuncRoutineJob>(WaitForFlag(&releaseB));
  a->OnFinished.Add([](Job*) {});  // someone else's listener stays
  SequenceGroupJob sequence(a, b);
  sequence.OnWillStart.Add([&](Job* job) { started.push_back(job); });

  sequence.Run();
  // A listener on the group hears of the group's own start and then of each child's start.
  EXPECT_EQ(started, (std::vector<Job*>{&sequence, a.get(), b.get()}));
  releaseB = true;
  Frame::Step(0.1f);
  ASSERT_EQ(sequence.State(), JobState::Finish);
  // The group has taken its listeners off the children again. The one left on a is the foreign
  // listener added above.
  EXPECT_EQ(a->OnWillStart.Count(), 0u);
  EXPECT_EQ(a->OnProgressed.Count(), 0u);
  EXPECT_EQ(a->OnFinished.Count(), 1u);
  EXPECT_EQ(b->OnFinished.Count(), 0u);
}

TEST_F(JobTest, NestedGroupsFinishInOrder) {
  std::vector<std::string> trace;
  auto inner = std::make_shared<GroupJob>();
  inner->Add(Traced(trace, "inner a"));
  inner->Add(Traced(trace, "inner b"));
  // A group is itself a job, so the outer sequence waits for the inner group's finish before it
  // starts the last child.
  SequenceGroupJob outer(Traced(trace, "first"), inner, Traced(trace, "last"));
  outer.Run();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "inner a", "inner b", "last"}));
  EXPECT_EQ(outer.State(), JobState::Finish);
}

}  // namespace
