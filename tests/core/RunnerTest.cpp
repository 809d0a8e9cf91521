/*
 * Drives a simulated frame loop by hand and checks what two static runners, Runner and
 * Vantor::Runner, call in its phases. Tests schedule Recorder actions or lambdas that append names
 * to a log, advance time with Frame::Step or with Begin followed by separate Run calls, and
 * compare the log with the expected order. Both runners hang off the same Frame but keep separate
 * schedules and need their own InitRunner. Since that state is static, it has to be wiped around
 * each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Routine.h"
#include "core/Runner.h"
#include "core/VantorRunner.h"
#include "support/LogCapture.h"

using namespace GameCore;

namespace {

// Resetting in both SetUp and TearDown means a test neither inherits schedules, queued work or
// pause handlers nor leaves behind actions that point at its dead locals. The log needs no
// clearing because gtest builds a new fixture object per test.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Runner::ResetForTests();
    Vantor::Runner::ResetForTests();
    Frame::ResetForTests();
  }
  std::vector<std::string> log;
};

struct Recorder {
  std::vector<std::string>* log;
  std::string name;
  void Record() { log->push_back(name); }
  // The action is bound to this object's address, so a Recorder must outlive its schedule entry
  // and must not move. Two calls on one Recorder give equal actions, which is what lets a later
  // Unschedule find the entry.
  Action Make() { return Action::From<&Recorder::Record>(this); }
};

TEST_F(RunnerTest, PhasesRunInFrameOrder) {
  Runner::InitRunner();
  Recorder update{&log, "update"}, late{&log, "late"}, handed{&log, "handed over"};
  Runner::ScheduleUpdate(update.Make());
  Runner::ScheduleLateUpdate(late.Make());
  // The log comes in as a parameter, not a capture: a coroutine copies its parameters into its own
  // frame, while captures would die with the temporary lambda at the end of this statement.
  Runner::StartRoutine([](std::vector<std::string>* out) -> Routine {
    while (true) {
      co_await NextFrame();
      out->push_back("routine next frame");
      co_await WaitForEndOfFrame();
      out->push_back("routine end of frame");
    }
  }(&log));

  Frame::Begin(0.1f);
  // Handed over before Update has run, yet expected last: the queue is emptied at the end of the
  // frame, after the routine waiting for that phase has resumed.
  Runner::CallOnMainThread(handed.Make());
  Frame::Run(FramePhase::Update);
  EXPECT_EQ(log, std::vector<std::string>({"update", "routine next frame"}));
  Frame::Run(FramePhase::LateUpdate);
  Frame::Run(FramePhase::EndOfFrame);
  EXPECT_EQ(log, std::vector<std::string>(
                     {"update", "routine next frame", "late", "routine end of frame", "handed over"}));

  log.clear();
  Frame::Step(0.1f);  // handed-over work ran once; the queue is empty now
  EXPECT_EQ(log, std::vector<std::string>({"update", "routine next frame", "late", "routine end of frame"}));
}

TEST_F(RunnerTest, WorkQueuedBeforeInitWaitsForIt) {
  Recorder late{&log, "late"}, handed{&log, "handed over"};
  Runner::ScheduleLateUpdate(late.Make());
  Runner::CallOnMainThread(handed.Make());
  Frame::Step(0.1f);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(Runner::IsInitialized());
  // Starting a routine is refused before initialization, unlike scheduling and handing over work,
  // which are accepted and kept.
  EXPECT_THROW(Runner::StartRoutine([]() -> Routine { co_return; }()), std::logic_error);

  Runner::InitRunner();  // the updater's first pass runs inside
  EXPECT_EQ(log, std::vector<std::string>({"handed over"}));
  Runner::InitRunner();  // a second call changes nothing
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"handed over", "late"}));
}

TEST_F(RunnerTest, SchedulingTwiceRunsTwiceAndEqualActionsUnscheduleOne) {
  Runner::InitRunner();
  Recorder a{&log, "a"};
  Runner::ScheduleUpdate(a.Make());
  Runner::ScheduleUpdate(a.Make());
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"a", "a"}));

  Runner::UnscheduleUpdate(a.Make());  // a fresh action for the same object and method
  Recorder other{&log, "other"};
  // Removing an unknown action must leave the remaining "a" in place, so the next frame logs it
  // once.
  Runner::UnscheduleUpdate(other.Make());  // not scheduled: ignored
  log.clear();
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"a"}));
}

TEST_F(RunnerTest, PassesReadTheListAsItChanges) {
  Runner::InitRunner();
  Recorder first{&log, "first"}, second{&log, "second"}, third{&log, "third"}, added{&log, "added"};
  bool addOnce = true;
  // Adding during the pass runs the new action in the same pass.
  Runner::ScheduleLateUpdate([&] {
    log.push_back("adder");
    if (addOnce) Runner::ScheduleLateUpdate(added.Make());
    addOnce = false;
  });
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"adder", "added"}));
  // Drops the adder and the added action, so the second half starts with an empty schedule.
  Runner::ResetForTests();
  Runner::InitRunner();

  // Removing an entry during the pass skips the one right behind it in that pass.
  log.clear();
  Runner::ScheduleUpdate(first.Make());
  Runner::ScheduleUpdate([&] {
    log.push_back("remover");
    // With first at index 0, remover at 1, second at 2 and third at 3, the removal shifts second
    // to index 1. The pass moves on to index 2, which is now third, so second waits for the next
    // frame.
    Runner::UnscheduleUpdate(first.Make());
  });
  Runner::ScheduleUpdate(second.Make());
  Runner::ScheduleUpdate(third.Make());
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"first", "remover", "third"}));
  log.clear();
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"remover", "second", "third"}));
}

TEST_F(RunnerTest, AFailingActionEndsThePassAndTheNextFrameStartsOver) {
  Runner::InitRunner();
  Recorder before{&log, "before"}, after{&log, "after"}, late{&log, "late"};
  int calls = 0;
  Runner::ScheduleUpdate(before.Make());
  Runner::ScheduleUpdate([&] {
    // Throws on the first call alone, so the second frame can show that the action stayed
    // scheduled and the pass gets beyond it.
    if (++calls == 1) throw std::runtime_error("update failed");
  });
  Runner::ScheduleUpdate(after.Make());
  Runner::ScheduleLateUpdate(late.Make());

  // The phases run one by one because the exception leaves Run; LateUpdate then has to work
  // although Update was cut short before "after".
  Frame::Begin(0.1f);
  EXPECT_THROW(Frame::Run(FramePhase::Update), std::runtime_error);
  Frame::Run(FramePhase::LateUpdate);
  Frame::Run(FramePhase::EndOfFrame);
  EXPECT_EQ(log, std::vector<std::string>({"before", "late"}));

  log.clear();
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"before", "after", "late"}));
}

TEST_F(RunnerTest, HandedOverWork) {
  Runner::InitRunner();
  EXPECT_THROW(
      {
        try {
          Runner::CallOnMainThread(Action());
        } catch (const std::logic_error& e) {
          EXPECT_STREQ(e.what(), "Function can not be null");
          // Rethrown so that EXPECT_THROW still sees the exception after its message has been
          // checked.
          throw;
        }
      },
      std::logic_error);

  // Work handed over by a handed-over action runs in the same pass; a failing one is logged and
  // the rest of the batch, and later batches, still run.
  TestSupport::LogCapture capture;
  Recorder nested{&log, "nested"}, later{&log, "later"}, nextFrame{&log, "next frame"};
  Runner::CallOnMainThread([&] {
    log.push_back("outer");
    // Nested work joins a new batch behind the one being run, so "later", already queued, comes
    // before "nested".
    Runner::CallOnMainThread(nested.Make());
  });
  Runner::CallOnMainThread([] { throw std::runtime_error("handed-over work failed"); });
  Runner::CallOnMainThread(later.Make());
  EXPECT_NO_THROW(Frame::Step(0.1f));
  EXPECT_EQ(log, std::vector<std::string>({"outer", "later", "nested"}));
  EXPECT_EQ(capture.Count(Platform::LogLevel::Error, "handed-over work failed"), 1);

  Runner::CallOnMainThread(nextFrame.Make());
  Frame::Step(0.1f);
  EXPECT_EQ(log.back(), "next frame");
}

TEST_F(RunnerTest, PauseAndResumeAreForwardedToBothRunners) {
  Runner::InitRunner();
  Vantor::Runner::InitRunner();
  Runner::OnAppPause += [&] { log.push_back("pause"); };
  Runner::OnAppResume += [&] { log.push_back("resume"); };
  Vantor::Runner::OnAppPause += [&] { log.push_back("ads pause"); };
  Frame::SetPaused(true);
  EXPECT_TRUE(Frame::IsPaused());
  Frame::SetPaused(false);
  EXPECT_EQ(log, std::vector<std::string>({"pause", "ads pause", "resume"}));
}

TEST_F(RunnerTest, AdRunnerKeepsItsOwnState) {
  Runner::InitRunner();
  EXPECT_FALSE(Vantor::Runner::IsInitialized());
  EXPECT_THROW(Vantor::Runner::StartRoutine([]() -> Routine { co_return; }()), std::logic_error);
  Vantor::Runner::InitRunner();

  Recorder core{&log, "core"}, ads{&log, "ads"};
  Runner::ScheduleUpdate(core.Make());
  Vantor::Runner::ScheduleUpdate(ads.Make());
  // Equality is tested against this runner's own list, so the entry held by the other runner
  // survives.
  Vantor::Runner::UnscheduleUpdate(core.Make());  // not in its list
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"core", "ads"}));

  Vantor::Runner::ResetForTests();
  log.clear();
  Frame::Step(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"core"}));
}

TEST_F(RunnerTest, RunActionCallsAtOnceOrAfterGameTime) {
  Vantor::Runner::InitRunner();
  // A zero or negative delay must call the action before RunAction returns, without any frame
  // step.
  for (float seconds : {0.0f, -1.0f}) {
    bool called = false;
    Vantor::Runner::RunAction(seconds, [&] { called = true; });
    EXPECT_TRUE(called) << seconds;
  }
  EXPECT_NO_THROW(Vantor::Runner::RunAction(0, Action()));
  // An empty action with a real delay still yields a handle; its wait has to end without a failure
  // when the time is up.
  RoutineHandle skipped = Vantor::Runner::RunAction(0.1f, Action());

  Frame::SetTimeScale(0.5f);
  double calledAt = -1;
  Vantor::Runner::RunAction(0.5f, [&] { calledAt = Frame::UnscaledTime(); });
  EXPECT_EQ(calledAt, -1);
  // Each step adds 0.125 s of real time but 0.0625 s of game time, so 0.5 s is reached after 8
  // steps, at 1.0 s unscaled. The limit of 12 stops the loop if the call never comes.
  for (int i = 0; i < 12 && calledAt < 0; ++i) Frame::Step(0.125f);
  EXPECT_DOUBLE_EQ(calledAt, 1.0);  // half a second of game time at half speed
  EXPECT_FALSE(skipped.IsRunning());
}

}  // namespace
