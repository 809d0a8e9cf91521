#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Runner.h"
#include "platform/tween/Tween.h"
#include "scene/AnimationController.h"

namespace {

using GameCore::AnimationController;
namespace Tw = Platform::Tweening;

class AnimationControllerTest : public ::testing::Test {
 protected:
  // A fixed frame length keeps timings repeatable: 0.5 seconds is ten frames.
  static constexpr float kDt = 0.05f;

  void SetUp() override { GameCore::Runner::InitRunner(); }
  // A sequence plays on after its controller goes; the tweens end with the fixture's loop, as they
  // do with the engine's.
  void TearDown() override {
    controller.reset();
    Tw::Tweens::KillAll();
  }

  // One frame in the engine's order: routines resume in the update phase, then tweens advance.
  void Step() {
    GameCore::Frame::Begin(kDt);
    GameCore::Frame::Run(GameCore::FramePhase::Update);
    Tw::Tweens::Update(kDt);
    // The clock moves after the tweens, so an OnComplete fired by this update records the time at
    // the start of the frame. The offset cancels out when two end times are subtracted.
    now += kDt;
    GameCore::Frame::Run(GameCore::FramePhase::LateUpdate);
    GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame);
  }
  void Run(float seconds) {
    // The margin absorbs rounding in the summed steps: Run(0.5f) takes ten steps, where a bare
    // comparison could add an eleventh.
    for (float t = 0; t < seconds - 1e-4f; t += kDt) Step();
  }

  // A sequence of `length` seconds that logs "<name> start" and "<name> end" with the time.
  Tw::SequencePtr Seq(const std::string& name, float length) {
    auto s = Tw::Tweens::NewSequence();
    s->AppendCallback([this, name] { log.push_back(name + " start"); });
    s->AppendInterval(length);
    s->AppendCallback([this, name] { log.push_back(name + " end"); });
    // The callbacks capture the fixture, so no sequence may fire after it is gone; TearDown kills
    // the tweens before the members are destroyed.
    s->OnComplete([this, name] { ends.emplace_back(name, now); });
    return s;
  }
  float EndOf(const std::string& name) const {
    for (auto& [n, t] : ends)
      if (n == name) return t;
    // Recorded times start at 0, so a negative result can only mean that the sequence has not
    // completed.
    return -1;
  }

  std::unique_ptr<AnimationController> controller = std::make_unique<AnimationController>();
  std::vector<std::string> log;
  std::vector<std::pair<std::string, float>> ends;
  float now = 0;
};

TEST_F(AnimationControllerTest, SequencesOfOneTurnPlayOneAfterAnother) {
  auto a = Seq("a", 0.5f), b = Seq("b", 0.5f);
  controller->Enqueue(a, 0);
  EXPECT_TRUE(a->IsPlaying());  // started inside Enqueue
  controller->Enqueue(b, 0);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_TRUE(controller->IsPlaying());

  Run(0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end"}));
  Run(0.6f);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "b start", "b end"}));
  // b picks up on the frame after a ends: no time is lost between them.
  EXPECT_NEAR(EndOf("b") - EndOf("a"), 0.5f, 1e-3);
}

TEST_F(AnimationControllerTest, AnIdleKeyReturnsItsQueueToThePoolAndReusesIt) {
  controller->Enqueue(Seq("a", 0.1f), 0);
  EXPECT_EQ(controller->PoolSize(), 0u);
  Run(0.3f);
  EXPECT_FALSE(controller->IsPlaying());
  EXPECT_EQ(controller->PoolSize(), 1u);
  EXPECT_TRUE(controller->CurrentSequences().empty());

  controller->Enqueue(Seq("b", 0.1f), 0);
  // The count drops from 1 to 0 because this Enqueue takes the returned queue out of the pool
  // again.
  EXPECT_EQ(controller->PoolSize(), 0u);
  Run(0.3f);
  EXPECT_EQ(controller->PoolSize(), 1u);
  EXPECT_EQ(log.back(), "b end");
}

TEST_F(AnimationControllerTest, WithoutAsyncEveryVersionSharesOneQueue) {
  controller->Enqueue(Seq("v3", 0.2f), 3);
  controller->Enqueue(Seq("v4", 0.2f), 4);
  // This query leaves out key 0, so it is false although v3 is playing.
  EXPECT_FALSE(controller->IsPlayingAndNotUndoing());  // all under key 0
  Run(0.8f);
  EXPECT_EQ(log, (std::vector<std::string>{"v3 start", "v3 end", "v4 start", "v4 end"}));
}

TEST_F(AnimationControllerTest, AsyncVersionsPlaySideBySide) {
  controller->SetAsync(true);
  controller->Enqueue(Seq("v3a", 0.2f), 3);
  controller->Enqueue(Seq("v4", 0.2f), 4);
  controller->Enqueue(Seq("v3b", 0.2f), 3);
  EXPECT_TRUE(controller->IsPlayingAndNotUndoing());
  // One entry for each busy key: v3a and v4 play while v3b waits behind v3a.
  EXPECT_EQ(controller->CurrentSequences().size(), 2u);
  Run(0.25f);
  EXPECT_NEAR(EndOf("v3a"), EndOf("v4"), 1e-4);
  Run(0.3f);
  EXPECT_GT(EndOf("v3b"), EndOf("v3a"));
  EXPECT_FALSE(controller->IsPlaying());

  controller->Enqueue(Seq("v0", 0.2f), 0);
  EXPECT_TRUE(controller->IsPlaying());
  EXPECT_FALSE(controller->IsPlayingAndNotUndoing());
}

TEST_F(AnimationControllerTest, TimeScaleAppliesToTheNextSequenceOnly) {
  auto a = Seq("a", 0.4f), b = Seq("b", 0.4f);
  controller->Enqueue(a, 0);
  controller->Enqueue(b, 0);
  // Set after a has started, so a keeps 1 and b starts with 2. Its 0.4 seconds then last 0.2, the
  // gap checked below.
  controller->SetTimeScale(2);
  EXPECT_FLOAT_EQ(a->TimeScale(), 1);
  Run(0.45f);
  EXPECT_FLOAT_EQ(a->TimeScale(), 1);
  EXPECT_FLOAT_EQ(b->TimeScale(), 2);
  Run(0.25f);
  EXPECT_NEAR(EndOf("b") - EndOf("a"), 0.2f, 1e-3);
}

TEST_F(AnimationControllerTest, CompleteAllRunsEveryCallbackInQueueOrder) {
  controller->Enqueue(Seq("a", 1), 0);
  controller->Enqueue(Seq("b", 1), 0);
  controller->Enqueue(Seq("c", 1), 0);
  // After one frame a is under way while b and c still wait, so CompleteAll has to handle both
  // states.
  Step();
  controller->CompleteAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start", "c end"}));
  EXPECT_TRUE(controller->CurrentSequences().empty());
  Step();
  EXPECT_FALSE(controller->IsPlaying());
  EXPECT_EQ(controller->PoolSize(), 1u);
  EXPECT_EQ(log.size(), 6u);
}

TEST_F(AnimationControllerTest, EmptyAndKilledSequencesDoNotBlockTheQueue) {
  auto killed = Seq("killed", 5);
  controller->Enqueue(Tw::Tweens::NewSequence(), 0);
  controller->Enqueue(killed, 0);
  controller->Enqueue(Seq("after", 0.1f), 0);
  Run(0.2f);
  // The killed sequence never logs its end, and its remaining seconds must not delay the next one.
  killed->Kill();
  Run(0.3f);
  EXPECT_EQ(log, (std::vector<std::string>{"killed start", "after start", "after end"}));
  EXPECT_FALSE(controller->IsPlaying());
}

TEST_F(AnimationControllerTest, DestroyedWhilePlayingStopsItsRoutine) {
  controller->Enqueue(Seq("a", 0.2f), 0);
  controller->Enqueue(Seq("b", 0.2f), 0);
  // The playing tween does not depend on the controller, so a still ends; b stays unstarted
  // because nothing is left to start it.
  controller.reset();
  Run(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end"}));
}

// A skipped sequence lets the board go at once, unless something else still holds it; the hint
// follows what can be skipped.
TEST_F(AnimationControllerTest, SkippingReleasesTheBlockAtOnceButNotWhatWaitsBehindIt) {
  std::vector<bool> hint;
  controller->SetOnSkippableChanged([&](bool skippable) { hint.push_back(skippable); });
  controller->Enqueue(Seq("badge", 2), 0, true, true);
  EXPECT_TRUE(controller->IsSkippablePlaying());
  EXPECT_TRUE(controller->CompleteSkippable());
  EXPECT_FALSE(controller->IsBlocking()) << "before the queue's routine has moved on";
  EXPECT_FALSE(controller->CompleteSkippable()) << "nothing left to skip";
  Step();
  EXPECT_FALSE(controller->IsBlocking()) << "not released twice";
  EXPECT_FALSE(controller->IsPlaying());

  controller->Enqueue(Seq("bonus", 2), 0, true, true);
  controller->Enqueue(Seq("board", 1), 0, true);
  controller->CompleteSkippable();
  EXPECT_TRUE(controller->IsBlocking()) << "the next board still holds it";
  Run(1.2f);
  EXPECT_FALSE(controller->IsBlocking());
  EXPECT_EQ(hint, (std::vector<bool>{true, false, true, false}));
}

}  // namespace

TEST_F(AnimationControllerTest, BlockingHoldsFromEnqueueAcrossTheGapsUntilTheLastBlockingSequenceEnds) {
  std::vector<bool> changes;
  controller->SetOnBlockingChanged([&](bool blocking) { changes.push_back(blocking); });
  controller->Enqueue(Seq("passing", 0.1f), 0);
  EXPECT_FALSE(controller->IsBlocking());
  controller->Enqueue(Seq("a", 0.2f), 0, true);
  controller->Enqueue(Seq("b", 0.2f), 0, true);
  controller->Enqueue(Seq("after", 0.3f), 0);
  EXPECT_TRUE(controller->IsBlocking()) << "waiting behind a passing sequence already blocks";
  while (EndOf("b") < 0) {
    EXPECT_TRUE(controller->IsBlocking()) << "between a and b too";
    Step();
  }
  // b's end is recorded after this frame's routines have run, so the controller gets one more
  // frame to release the block.
  Step();
  EXPECT_FALSE(controller->IsBlocking());
  EXPECT_TRUE(controller->IsPlaying()) << "the passing sequence after them plays unblocked";
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));

  controller->Enqueue(Seq("c", 1), 0, true);
  controller->Enqueue(Seq("d", 1), 0, true);
  controller->CompleteAll();
  Step();
  EXPECT_FALSE(controller->IsBlocking()) << "completing everything unblocks";
}
