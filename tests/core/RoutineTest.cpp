#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Routine.h"
#include "core/Runner.h"
#include "core/VantorRunner.h"
#include "platform/tween/Tween.h"

using namespace GameCore;

namespace {

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Runner::ResetForTests();
    Vantor::Runner::ResetForTests();
    Frame::ResetForTests();
  }
};

// Where each step of a routine ran: "<frame>:<phase>".
std::string phase = "outside";
// Before the first frame the count is 0, so a step that runs inside a start call reads 0:outside.
std::string Where() { return std::to_string(Frame::FrameCount()) + ":" + phase; }

// Each phase name is set before the phase runs, because the routines resumed in it read the name
// through Where.
void StepFrame(float dt) {
  Frame::Begin(dt);
  phase = "update";
  Frame::Run(FramePhase::Update);
  phase = "late";
  Frame::Run(FramePhase::LateUpdate);
  phase = "end";
  Frame::Run(FramePhase::EndOfFrame);
  phase = "outside";
}

// Leaves a mark when the routine's frame is destroyed, so stopping can be observed.
struct Sentinel {
  explicit Sentinel(bool* destroyed) : destroyed(destroyed) {}
  ~Sentinel() { *destroyed = true; }
  bool* destroyed;
};

// Counts frames until stopped.
Routine CountFrames(bool* destroyed, int* steps) {
  // Lives in the coroutine's frame, so its destructor also runs when the routine is destroyed
  // while suspended in the endless loop.
  Sentinel s(destroyed);
  while (true) {
    co_await NextFrame();
    ++*steps;
  }
}

Routine WaitOnce(WaitInstruction wait, std::vector<std::string>* log) {
  log->push_back("start " + std::to_string(Frame::FrameCount()));
  co_await wait;
  log->push_back("resumed");
}

TEST_F(RoutineTest, EachWaitResumesAtTheExpectedFrameAndPhase) {
  bool flag = false;
  struct Case {
    std::string name;
    // A factory, so that the wait is made only after the reset at the start of its own case.
    std::function<WaitInstruction()> wait;
    std::string expected;  // frame:phase of the step after the wait
  };
  // dt 0.25 and time scale 0.5: scaled time reaches 0.5 at frame 4, unscaled at frame 2.
  const std::vector<Case> cases = {
      {"next frame", [] { return NextFrame(); }, "1:update"},
      {"zero seconds", [] { return WaitForSeconds(0); }, "1:update"},
      {"scaled seconds", [] { return WaitForSeconds(0.5f); }, "4:update"},
      {"realtime seconds", [] { return WaitForSecondsRealtime(0.5f); }, "2:update"},
      {"end of frame", [] { return WaitForEndOfFrame(); }, "1:end"},
      {"until", [&] { return WaitUntil([&] { return flag; }); }, "3:update"},
      {"while", [&] { return WaitWhile([&] { return !flag; }); }, "3:update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Runner::InitRunner();
    Frame::SetTimeScale(0.5f);
    flag = false;
    std::string resumedAt;
    // State goes in as parameters, which are copied into the coroutine's frame. Captures would
    // stay in the lambda object, and the coroutine could outlive that.
    auto routine = [](WaitInstruction wait, std::string* at) -> Routine {
      co_await wait;
      *at = Where();
    };
    RoutineHandle handle = Runner::StartRoutine(routine(c.wait(), &resumedAt));
    EXPECT_TRUE(handle.IsRunning());
    for (int frame = 1; frame <= 5 && resumedAt.empty(); ++frame) {
      // Raised before the update of frame 3, so both condition waits resume in that update. Five
      // frames leave room for the longest wait, which takes four.
      if (frame == 3) flag = true;
      StepFrame(0.25f);
    }
    EXPECT_EQ(resumedAt, c.expected);
    EXPECT_FALSE(handle.IsRunning());
  }
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndTrueConditionsDoNotSuspend) {
  Runner::InitRunner();
  std::vector<std::string> log;
  Runner::StartRoutine(WaitOnce(NextFrame(), &log));
  // No frame has been stepped, so this entry was written inside the start call.
  EXPECT_EQ(log, std::vector<std::string>({"start 0"}));

  log.clear();
  RoutineHandle h = Runner::StartRoutine(WaitOnce(WaitUntil([] { return true; }), &log));
  EXPECT_EQ(log, std::vector<std::string>({"start 0", "resumed"}));
  EXPECT_FALSE(h.IsRunning());
  // A missing condition is rejected when the instruction is made, not when it is awaited.
  EXPECT_THROW(WaitUntil(nullptr), std::logic_error);
  EXPECT_THROW(WaitWhile({}), std::logic_error);
}

TEST_F(RoutineTest, StoredInstructionStartsItsWaitWhenAwaited) {
  Runner::InitRunner();
  WaitInstruction wait = WaitForSeconds(0.5f);
  StepFrame(0.25f);
  StepFrame(0.25f);  // time is 0.5 now; a wait measured from creation would already be over
  std::string resumedAt;
  auto routine = [](WaitInstruction w, std::string* at) -> Routine {
    co_await w;
    *at = Where();
  };
  // Awaited at frame 2, the 0.5 s wait needs two more frames of 0.25 s and ends at frame 4.
  Runner::StartRoutine(routine(wait, &resumedAt));
  StepFrame(0.25f);
  EXPECT_EQ(resumedAt, "");
  StepFrame(0.25f);
  EXPECT_EQ(resumedAt, "4:update");
}

Routine Child(std::vector<std::string>* log, bool fail) {
  log->push_back("child first");
  co_await NextFrame();
  log->push_back("child second");
  if (fail) throw std::runtime_error("child failed");
}

Routine Parent(std::vector<std::string>* log, bool childFails) {
  log->push_back("parent before");
  try {
    // The child starts here, as part of the parent's own step. What it throws, even after its own
    // wait, comes out of this expression and can be caught like any other exception.
    co_await Child(log, childFails);
    log->push_back("parent after at " + Where());
  } catch (const std::runtime_error& e) {
    log->push_back(std::string("parent caught ") + e.what());
  }
}

TEST_F(RoutineTest, AwaitingARoutineRunsItInsideAndContinuesWhenItEnds) {
  Runner::InitRunner();
  std::vector<std::string> log;
  RoutineHandle h = Runner::StartRoutine(Parent(&log, false));
  EXPECT_EQ(log, std::vector<std::string>({"parent before", "child first"}));
  // A single update ends the child and lets the parent go on; no extra frame passes in between.
  StepFrame(0.1f);
  EXPECT_EQ(log, std::vector<std::string>(
                     {"parent before", "child first", "child second", "parent after at 1:update"}));
  EXPECT_FALSE(h.IsRunning());

  log.clear();
  Runner::StartRoutine(Parent(&log, true));
  StepFrame(0.1f);
  EXPECT_EQ(log.back(), "parent caught child failed");
}

// Where the stack is while a routine runs (a coroutine's own locals live in its frame, not there).
[[gnu::noinline]] std::uintptr_t StackDepth() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

Routine EndsAtOnce(std::uintptr_t* lowest) {
  *lowest = std::min(*lowest, StackDepth());
  co_return;
}

Routine AwaitsManyChildrenThatEndAtOnce(int children, std::uintptr_t* lowest, int* done) {
  for (int i = 0; i < children; ++i) co_await EndsAtOnce(lowest);
  co_await NextFrame();
  *done = children;
}

// A child that ends at once hands control back to its parent, and the parent to the next child:
// where the compiler makes no tail calls (the browser build), each handover must not stay on the stack.
TEST_F(RoutineTest, ChildrenThatEndAtOnceDoNotDeepenTheStack) {
  Runner::InitRunner();
  std::uintptr_t lowest = UINTPTR_MAX;
  int done = 0;
  const std::uintptr_t top = StackDepth();
  Runner::StartRoutine(AwaitsManyChildrenThatEndAtOnce(100000, &lowest, &done));
  StepFrame(0.1f);
  EXPECT_EQ(done, 100000);
  // A few frames of the runner, not 100000 nested resumes.
  EXPECT_LT(top - lowest, 64u * 1024u);
}

TEST_F(RoutineTest, AwaitingAStoredRoutineAndAHandle) {
  Runner::InitRunner();
  std::vector<std::string> log;
  Routine stored = Child(&log, false);
  // Takes a pointer so that several routines can wait for one and the same routine object.
  auto awaitStored = [](Routine* r, std::vector<std::string>* out) -> Routine {
    co_await *r;
    out->push_back("stored done");
  };
  Runner::StartRoutine(awaitStored(&stored, &log));
  // A second routine waiting on the same child does not run it again.
  Runner::StartRoutine(awaitStored(&stored, &log));
  EXPECT_EQ(log, std::vector<std::string>({"child first"}));

  // 1 s at 0.25 s a frame ends in frame 4, and the routine waiting on the handle goes on in that
  // same update.
  RoutineHandle longOne = Runner::StartRoutine([]() -> Routine { co_await WaitForSeconds(1); }());
  auto awaitHandle = [](RoutineHandle h, std::vector<std::string>* out) -> Routine {
    co_await h;
    out->push_back("handle done at " + Where());
  };
  Runner::StartRoutine(awaitHandle(longOne, &log));
  for (int i = 0; i < 5; ++i) StepFrame(0.25f);
  EXPECT_EQ(log, std::vector<std::string>({"child first", "child second", "stored done", "stored done",
                                           "handle done at 4:update"}));

  // A done or empty routine does not wait at all.
  Routine empty;
  log.clear();
  // No frame is stepped after this, so both entries must come from inside the start calls.
  Runner::StartRoutine(awaitStored(&stored, &log));
  Runner::StartRoutine(awaitStored(&empty, &log));
  EXPECT_EQ(log, std::vector<std::string>({"stored done", "stored done"}));
}

TEST_F(RoutineTest, StoppingDestroysTheRoutineAndTheChildItRuns) {
  Runner::InitRunner();
  bool parentGone = false, childGone = false;
  int steps = 0;
  auto parent = [](bool* gone, bool* childDestroyed, int* n) -> Routine {
    Sentinel s(gone);
    co_await CountFrames(childDestroyed, n);
  };
  RoutineHandle h = Runner::StartRoutine(parent(&parentGone, &childGone, &steps));
  StepFrame(0.1f);
  EXPECT_EQ(steps, 1);
  // Both frames are destroyed inside this call, the parent's and that of the child it waits for,
  // so the flags are set without another frame.
  Runner::StopRoutine(h);
  EXPECT_TRUE(parentGone);
  EXPECT_TRUE(childGone);
  EXPECT_FALSE(h.IsRunning());
  StepFrame(0.1f);
  EXPECT_EQ(steps, 1);

  // Empty, already finished and repeated stops do nothing.
  Runner::StopRoutine(RoutineHandle());
  Runner::StopRoutine(h);
  EXPECT_FALSE(static_cast<bool>(RoutineHandle()));
  // A handle stays non-empty after its routine has ended; IsRunning is what tells whether it is
  // still alive.
  EXPECT_TRUE(static_cast<bool>(h));
}

TEST_F(RoutineTest, ARoutineStoppingItselfEndsAtItsNextWait) {
  Runner::InitRunner();
  // The routine needs its own handle, which exists only once StartRoutine has returned, so the two
  // share a place for it.
  auto self = std::make_shared<RoutineHandle>();
  std::vector<std::string> log;
  auto routine = [](std::shared_ptr<RoutineHandle> me, std::vector<std::string>* out) -> Routine {
    // Without this wait the stop would run inside StartRoutine, before the handle is stored.
    co_await NextFrame();
    // The frame can not be destroyed while its code is running, so the stop takes effect at the
    // next co_await. The line after it is still logged.
    Runner::StopRoutine(*me);
    out->push_back("after stop");
    co_await NextFrame();
    out->push_back("never");
  };
  *self = Runner::StartRoutine(routine(self, &log));
  StepFrame(0.1f);
  StepFrame(0.1f);
  EXPECT_EQ(log, std::vector<std::string>({"after stop"}));
  EXPECT_FALSE(self->IsRunning());
}

// A popup that owns its routines and is destroyed by one of them.
struct Popup {
  // Destroying the popup destroys this runner and with it the routines started on it.
  RoutineRunner routines;
  static Routine CloseAfterAFrame(std::unique_ptr<Popup>* owner, bool* gone) {
    Sentinel s(gone);
    co_await NextFrame();
    owner->reset();  // destroys the runner this routine runs on
    // The owner is gone, so the routine ends at this wait and its Sentinel fires.
    co_await NextFrame();
  }
};

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutinesEvenFromInsideOne) {
  auto popup = std::make_unique<Popup>();
  bool closerGone = false, otherGone = false;
  int otherSteps = 0;
  popup->routines.Start(Popup::CloseAfterAFrame(&popup, &closerGone));
  // Started second, so it comes after the closer in the pass and must not be resumed once the
  // popup is gone.
  RoutineHandle o = popup->routines.Start(CountFrames(&otherGone, &otherSteps));
  EXPECT_EQ(popup->routines.RunningCount(), 2u);
  StepFrame(0.1f);
  EXPECT_EQ(popup, nullptr);
  EXPECT_TRUE(closerGone);
  EXPECT_TRUE(otherGone);
  EXPECT_EQ(otherSteps, 0);  // it came after the closer in the same pass
  EXPECT_FALSE(o.IsRunning());
  StepFrame(0.1f);

  // A handle from another owner is ignored.
  RoutineRunner a, b;
  RoutineHandle fromA = a.Start(CountFrames(&otherGone, &otherSteps));
  b.Stop(fromA);
  EXPECT_TRUE(fromA.IsRunning());
  a.StopAll();
  EXPECT_FALSE(fromA.IsRunning());
}

TEST_F(RoutineTest, FailuresEndOnlyTheFailingRoutineAndReachTheCaller) {
  Runner::InitRunner();
  auto failAt = [](int step) -> Routine {
    if (step == 0) throw std::runtime_error("first step");
    co_await NextFrame();
    throw std::runtime_error("later step");
  };
  // Nothing has been suspended yet, so the failure goes straight to the code that started the
  // routine.
  EXPECT_THROW(Runner::StartRoutine(failAt(0)), std::runtime_error);

  int steps = 0;
  // Started before the counting routine, so the count of 1 below shows that the pass went on after
  // the failure and Run threw only afterwards.
  RoutineHandle failing = Runner::StartRoutine(failAt(1));
  Runner::StartRoutine([](int* n) -> Routine {
    co_await NextFrame();
    ++*n;
  }(&steps));
  Frame::Begin(0.1f);
  try {
    Frame::Run(FramePhase::Update);
    FAIL() << "expected the routine's failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "later step");
  }
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(failing.IsRunning());
  // The failure is reported once; the later phases of the frame run normally.
  EXPECT_NO_THROW(Frame::Run(FramePhase::LateUpdate));
  EXPECT_NO_THROW(Frame::Run(FramePhase::EndOfFrame));
}

TEST_F(RoutineTest, RoutinesWaitForSecondsOfScaledTime) {
  Runner::InitRunner();
  Frame::SetTimeScale(0);
  std::string at;
  Runner::StartRoutine([](std::string* out) -> Routine {
    co_await WaitForSeconds(0.1f);
    *out = Where();
  }(&at));
  for (int i = 0; i < 10; ++i) StepFrame(1.0f / 60);
  EXPECT_EQ(at, "");  // frozen game time
  Frame::SetTimeScale(1);
  // 1/60 in float does not add up to 0.1 exactly; the wait still ends on the sixth frame.
  for (int i = 0; i < 6; ++i) StepFrame(1.0f / 60);
  // Frames 1 to 10 added no scaled time. Six more of 1/60 s make up the 0.1 s, which gives frame
  // 16.
  EXPECT_EQ(at, "16:update");
  // A scale of 0 is allowed, as used above, but time may not run backwards.
  EXPECT_THROW(Frame::SetTimeScale(-1), std::logic_error);
  EXPECT_THROW(Frame::Begin(-0.1f), std::logic_error);
}

TEST_F(RoutineTest, WaitingForATweenEndsWhenItCompletesOrIsKilled) {
  using Platform::Tweening::Tweens;
  Runner::InitRunner();
  float value = 0;
  auto completes = Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f);
  // Its setter does nothing, so it does not disturb the value the other tween drives, and 10 s is
  // far beyond the three frames run here.
  auto killed = Tweens::To<float>([&] { return value; }, [](float) {}, 1.0f, 10.0f);
  std::vector<std::string> log;
  auto waitFor = [](std::shared_ptr<Platform::Tweening::Tween> t, std::string name,
                    std::vector<std::string>* out) -> Routine {
    co_await WaitForCompletion(std::move(t));
    out->push_back(name + " at " + Where());
  };
  Runner::StartRoutine(waitFor(completes, "completed", &log));
  Runner::StartRoutine(waitFor(killed, "killed", &log));
  // With no tween there is nothing to wait for, so this one logs before the first frame.
  Runner::StartRoutine(waitFor(nullptr, "none", &log));
  EXPECT_EQ(log, std::vector<std::string>({"none at 0:outside"}));
  for (int i = 1; i <= 3; ++i) {
    // The frame is played by hand instead of through StepFrame, so that the tween update fits in
    // before the routines. The 0.5 s tween completes in the second frame.
    Frame::Begin(0.25f);
    Tweens::Update(Frame::DeltaTime());  // the engine updates tweens before routines
    // Killed after the tween update but before the routines run, so its waiter goes on in this
    // same frame.
    if (i == 1) killed->Kill();
    phase = "update";
    Frame::Run(FramePhase::Update);
    phase = "outside";
  }
  EXPECT_EQ(log,
            std::vector<std::string>({"none at 0:outside", "killed at 1:update", "completed at 2:update"}));
  // The tweens' lambdas refer to a local variable, so no tween may stay in the global list once
  // the test is over.
  Tweens::KillAll();
}

}  // namespace
