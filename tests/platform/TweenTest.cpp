/*
 * Checks easing, timing, sequences and the ways a tween can end, by advancing the tweens by hand
 * with Tweens::Update. Tweens sit in one registry shared by the process and reach their values
 * through getters and setters, here lambdas over locals of the test. A plain tween runs as soon as
 * it is made, while a sequence waits for Play. Because the registry is shared, tests clear it when
 * they end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"
#include "support/LogCapture.h"

namespace {

using namespace Platform::Tweening;
using Platform::Vector3;

// Gives the tests a hand-driven clock and a short way to tween a float.
class TweenTest : public ::testing::Test {
 protected:
  // A tween left over would be advanced by the next test and write to locals that no longer exist.
  void TearDown() override { Tweens::KillAll(); }
  // Advances in exact binary steps so that boundaries land where expected.
  static void Run(float seconds, float step = 0.125f) {
    // The small margin keeps rounding in the sum from adding a step. Run(1) makes 8 updates; a
    // time that is no multiple of the step is rounded up, so 0.3 s would run 0.375 s.
    for (float t = 0; t < seconds - 1e-6f; t += step) Tweens::Update(step);
  }
  // The tween holds a reference to the value, so the value must outlive every update of the tween.
  static std::shared_ptr<ValueTween<float>> FloatTween(float& value, float end, float duration) {
    return Tweens::To<float>([&value] { return value; }, [&value](float v) { value = v; }, end, duration);
  }
};

TEST_F(TweenTest, EasingCurves) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // The out curves mirror the in curves, 1 - in(1 - t): bounce gives 0.765625 and 0.234375 at the
  // middle. The back and elastic curves leave the range 0 to 1 on purpose, so results must not be
  // clamped.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},        {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f}, {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},   {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InBack, 0.5f, -0.0876975f},   {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InOutBack, 0.5f, 0.5f},       {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},   {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InElastic, 0.5f, -0.015625f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  // Walks the enum by number up to InOutBounce; an ease placed after that one would not be
  // covered. Every curve must start at 0 and end at 1, or tweens would jump at their ends.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 0), 0) << e;
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 1), 1) << e;
  }
  EXPECT_EQ(ParseEase("InOutBack"), Ease::InOutBack);
  // Names are matched with their exact case, and an unknown one gives no value instead of a
  // default.
  EXPECT_EQ(ParseEase("outback"), std::nullopt);
}

TEST_F(TweenTest, TimingOfDelayLoopsAndEasing) {
  struct Case {
    const char* name;
    Ease ease;
    int loops;
    LoopType type;
    float delay;
    float at;
    float expected;
    bool active;
  };
  // Each case tweens 0 to 10 over 1 s. At 1.25 s the second loop is a quarter through: restart
  // gives 2.5, yoyo runs backwards and gives 7.5. Two yoyo loops end at the start, three at the
  // end value.
  const Case cases[] = {
      {"linear quarter", Ease::Linear, 1, LoopType::Restart, 0, 0.25f, 2.5f, true},
      {"default out-quad", kDefaultEase, 1, LoopType::Restart, 0, 0.5f, 7.5f, true},
      {"delay holds the start", Ease::Linear, 1, LoopType::Restart, 0.5f, 0.5f, 0, true},
      {"after the delay", Ease::Linear, 1, LoopType::Restart, 0.5f, 0.75f, 2.5f, true},
      {"restart loop", Ease::Linear, 2, LoopType::Restart, 0, 1.25f, 2.5f, true},
      {"yoyo comes back", Ease::Linear, 2, LoopType::Yoyo, 0, 1.25f, 7.5f, true},
      {"yoyo even count ends at start", Ease::Linear, 2, LoopType::Yoyo, 0, 2.0f, 0, false},
      {"yoyo odd count ends at end", Ease::Linear, 3, LoopType::Yoyo, 0, 3.5f, 10, false},
      {"endless keeps going", Ease::Linear, -1, LoopType::Restart, 0, 7.25f, 2.5f, true},
      {"finished", Ease::Linear, 1, LoopType::Restart, 0, 1.5f, 10, false},
  };
  for (const auto& c : cases) {
    float value = 0;
    auto t = FloatTween(value, 10, 1);
    t->SetEase(c.ease).SetLoops(c.loops, c.type).SetDelay(c.delay);
    Run(c.at);
    EXPECT_NEAR(value, c.expected, 1e-4f) << c.name;
    EXPECT_EQ(t->IsActive(), c.active) << c.name;
    // The endless case is still running here and must go before the value it writes to leaves
    // scope.
    Tweens::KillAll();
  }
}

TEST_F(TweenTest, IntegerAndTimeScaledTweens) {
  int count = 0;
  auto t = Tweens::To<int>([&] { return count; }, [&](int v) { count = v; }, 100, 1);
  // Double speed makes the 1 s tween last 0.5 s, so 0.25 s reaches the middle, 50.
  t->SetEase(Ease::Linear).SetTimeScale(2);
  Run(0.25f);
  EXPECT_EQ(count, 50);
  Run(0.25f);
  EXPECT_EQ(count, 100);
  EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, SequenceInsertJoinIntervalAndCallbackTiming) {
  float a = 0, b = 0, c = 0;
  std::vector<std::string> log;
  auto seq = Tweens::NewSequence();
  // The setters return a reference to the tween, so shared_from_this turns it back into the shared
  // pointer a sequence takes. Join starts b together with a at 0, Insert puts c at 0.25 to 0.75 s,
  // and the interval after a moves the end to 1.5 s.
  seq->Append(FloatTween(a, 1, 1)->SetEase(Ease::Linear).shared_from_this())
      .Join(FloatTween(b, 1, 0.5f)->SetEase(Ease::Linear).shared_from_this())
      .Insert(0.25f, FloatTween(c, 1, 0.5f)->SetEase(Ease::Linear).shared_from_this())
      .InsertCallback(0.5f, [&] { log.push_back("mid a=" + std::to_string(a)); })
      .AppendInterval(0.5f)
      .AppendCallback([&] { log.push_back("end"); });
  seq->OnComplete([&] { log.push_back("complete"); });
  EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);

  Run(1);  // a sequence waits until played
  EXPECT_EQ(a, 0);
  seq->Play();
  Run(0.5f);
  // At 0.5 s a is halfway, b has just finished, and c has run 0.25 of its 0.5 s.
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_FLOAT_EQ(c, 0.5f);
  ASSERT_EQ(log.size(), 1u);
  // The callback at 0.5 s sees a already moved to that time, so tweens are applied before
  // callbacks that fall on the same moment.
  EXPECT_EQ(log[0], "mid a=0.500000");
  // Stops at 1.375 s, one step before the end, to show that the last callback does not come early.
  Run(0.875f);
  EXPECT_FLOAT_EQ(c, 1);
  EXPECT_EQ(log.size(), 1u);
  Run(0.125f);
  // A callback at the very end still runs, and it runs before the sequence's own OnComplete.
  EXPECT_EQ(log, (std::vector<std::string>{"mid a=0.500000", "end", "complete"}));
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, PrependIntervalShiftsEverything) {
  float a = 0;
  bool called = false;
  auto seq = Tweens::NewSequence();
  seq->Append(FloatTween(a, 1, 1)->SetEase(Ease::Linear).shared_from_this())
      .InsertCallback(0, [&] { called = true; })
      .PrependInterval(0.5f);
  seq->Play();
  Run(0.375f);
  EXPECT_FALSE(called);
  EXPECT_EQ(a, 0);
  Run(0.375f);
  EXPECT_TRUE(called);
  EXPECT_FLOAT_EQ(a, 0.25f);
}

TEST_F(TweenTest, EndlessRelativeYoyoBobsAroundItsStart) {
  Platform::Engine::Scene scene("t");
  auto* hand = scene.CreateNode("hand");
  hand->SetLocalPosition({1, 2, 0});
  auto seq = Tweens::NewSequence();
  // Relative ends count from the height at which each part starts: 2 down to 1.5, then 1.5 up to
  // 2. Each loop thus ends where it began and the node doesn't drift.
  seq->Append(MoveY(hand, -0.5f, 0.5f)->SetRelative().SetEase(Ease::Linear).shared_from_this())
      .Append(MoveY(hand, 0.5f, 0.5f)->SetRelative().SetEase(Ease::Linear).shared_from_this());
  seq->SetLoops(-1);
  seq->Play();
  Run(0.5f);
  EXPECT_NEAR(hand->Position().y, 1.5f, 1e-5f);
  Run(0.5f);
  EXPECT_NEAR(hand->Position().y, 2.0f, 1e-5f);
  // 3.25 s in all is three loops of 1 s and a quarter, halfway down from 2 to 1.5, which is 1.75.
  Run(2.25f);
  EXPECT_NEAR(hand->Position().y, 1.75f, 1e-5f);
  EXPECT_NEAR(hand->Position().x, 1.0f, 1e-5f);

  // Yoyo on a whole sequence plays it backwards on odd loops.
  float v = 0;
  auto yoyo = Tweens::NewSequence();
  yoyo->Append(FloatTween(v, 4, 1)->SetEase(Ease::Linear).shared_from_this()).SetLoops(2, LoopType::Yoyo);
  yoyo->Play();
  // One loop forwards and 0.25 s backwards: 4 * 0.75 = 3. The next run passes the end at 2 s,
  // which is back at 0.
  Run(1.25f);
  EXPECT_FLOAT_EQ(v, 3);
  Run(1);
  EXPECT_FLOAT_EQ(v, 0);
  EXPECT_FALSE(yoyo->IsActive());
}

TEST_F(TweenTest, RelativeStartIsReadWhenTheTweenStarts) {
  Platform::Engine::Scene scene("t");
  auto* n = scene.CreateNode("n");
  auto t = Move(n, {0, -1, 0}, 0.5f);
  t->SetRelative().SetDelay(0.25f);
  n->SetPosition({3, 3, 0});  // before the delay ends: the move starts from here
  Run(1);
  EXPECT_EQ(n->Position(), Vector3(3, 2, 0));
  // Once started, the offset (0, -1, 0) has become the absolute end, (3, 3, 0) plus the offset.
  EXPECT_EQ(t->EndValue(), Vector3(3, 2, 0));
}

TEST_F(TweenTest, KillVersusComplete) {
  struct Case {
    const char* name;
    int how;  // 0 kill, 1 kill(complete), 2 complete, 3 kill by target, 4 complete by target
    float value;
    std::vector<std::string> calls;
  };
  // Killing leaves the value halfway at 5 and reports the kill alone. Completing jumps to 10 and
  // reports both, complete first, so OnKill is the place for clean-up needed in either case.
  const Case cases[] = {
      {"kill", 0, 5, {"kill"}},
      {"kill completing", 1, 10, {"complete", "kill"}},
      {"complete", 2, 10, {"complete", "kill"}},
      {"kill by target", 3, 5, {"kill"}},
      {"complete by target", 4, 10, {"complete", "kill"}},
  };
  // Just its address matters, as the key by which tweens are found.
  int target = 0;
  for (const auto& c : cases) {
    float value = 0;
    std::vector<std::string> calls;
    auto t = FloatTween(value, 10, 1);
    t->SetEase(Ease::Linear).SetTarget(&target);
    t->OnComplete([&] { calls.push_back("complete"); }).OnKill([&] { calls.push_back("kill"); });
    Run(0.5f);
    switch (c.how) {
      case 0:
        t->Kill();
        break;
      case 1:
        t->Kill(true);
        break;
      case 2:
        t->Complete();
        break;
      case 3:
        // The result is the number of tweens affected, here the one.
        EXPECT_EQ(Tweens::Kill(&target), 1);
        break;
      case 4:
        EXPECT_EQ(Tweens::Complete(&target), 1);
        break;
    }
    EXPECT_FLOAT_EQ(value, c.value) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_FALSE(t->IsActive()) << c.name;
    EXPECT_FALSE(Tweens::IsTweening(&target)) << c.name;
    // A further second must neither move the value nor repeat a callback.
    Run(1);
    EXPECT_FLOAT_EQ(value, c.value) << c.name << ": nothing moves after the end";
    EXPECT_EQ(calls.size(), c.calls.size()) << c.name;
  }
}

TEST_F(TweenTest, CompletingASequenceRunsItsRemainingCallbacksInOrder) {
  std::vector<int> order;
  float v = 0;
  auto seq = Tweens::NewSequence();
  seq->AppendCallback([&] { order.push_back(1); })
      .Append(FloatTween(v, 1, 1)->OnComplete([&] { order.push_back(2); }).shared_from_this())
      .AppendCallback([&] { order.push_back(3); })
      .AppendInterval(1)
      .AppendCallback([&] { order.push_back(4); });
  seq->OnComplete([&] { order.push_back(5); });
  seq->Complete();  // never played: still jumps to its end
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FLOAT_EQ(v, 1);

  // An endless tween completes its current loop.
  float e = 0;
  auto endless = FloatTween(e, 1, 1);
  endless->SetLoops(-1);
  // Stops in the middle of the third loop, so completing has to jump to that loop's end value, 1.
  Run(2.5f);
  endless->Complete();
  EXPECT_FLOAT_EQ(e, 1);
  EXPECT_TRUE(endless->IsComplete());

  // An empty sequence completes on its first update.
  bool done = false;
  auto empty = Tweens::NewSequence();
  empty->OnComplete([&] { done = true; });
  empty->Play();
  Tweens::Update(0.016f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, PauseAndPlay) {
  float v = 0;
  auto t = FloatTween(v, 1, 1);
  t->SetEase(Ease::Linear);
  Run(0.25f);
  t->Pause();
  // Time spent paused does not count: 0.25 s before and 0.25 s after give 0.5.
  Run(1);
  EXPECT_FLOAT_EQ(v, 0.25f);
  t->Play();
  Run(0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(TweenTest, DestroyedTargetKillsTheTweenQuietly) {
  Platform::Engine::Scene scene("t");
  auto* gone = scene.CreateNode("gone");
  auto* kept = scene.CreateNode("kept");
  bool killed = false, completed = false, sequenceDone = false;
  auto lone = Scale(gone, 2.f, 1);
  lone->OnKill([&] { killed = true; }).OnComplete([&] { completed = true; });
  auto seq = Tweens::NewSequence();
  // One sequence holds a tween whose node goes away and one whose node stays, to show that losing
  // the first does not stop the second.
  seq->Append(Move(gone, {5, 5, 0}, 1))
      .Join(Move(kept, {1, 0, 0}, 1)->SetEase(Ease::Linear).shared_from_this());
  seq->OnComplete([&] { sequenceDone = true; });
  seq->Play();
  Run(0.5f);
  gone->Destroy();
  // The node is freed here, so an update that still reached for it would touch dead memory. The
  // tween on its own is killed without being completed.
  scene.CollectDestroyed();
  Run(1);
  EXPECT_TRUE(killed);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(lone->IsActive());
  // The sequence runs past its 1 s to its normal end, although one of its tweens lost its target.
  EXPECT_TRUE(sequenceDone);
  EXPECT_EQ(kept->Position(), Vector3(1, 0, 0));
}

TEST_F(TweenTest, MisuseOfSequencesIsRefused) {
  float v = 0;
  auto seq = Tweens::NewSequence();
  auto t = FloatTween(v, 1, 1);
  seq->Append(t);
  // A tween belongs to one sequence at most; two owners would both advance it.
  EXPECT_THROW(Tweens::NewSequence()->Append(t), std::logic_error);
  auto endless = FloatTween(v, 1, 1);
  endless->SetLoops(-1);
  // An endless tween has no end after which the next part could start.
  EXPECT_THROW(seq->Append(endless), std::logic_error);
  seq->Play();
  Tweens::Update(0.1f);
  // A sequence that has begun to run is closed to additions.
  EXPECT_THROW(seq->AppendInterval(1), std::logic_error);
}

}  // namespace

namespace {

// Stands outside the fixture, so it has to clear the shared registry itself at the end.
TEST(TweenFailureTest, AThrowingTweenIsDroppedAndTheOthersGoOn) {
  TestSupport::LogCapture capture;
  float ok = 0;
  // Made before the good tween, so that its failure comes up while the other is still to be
  // advanced.
  auto bad =
      Tweens::To<float>([] { return 0.f; }, [](float) { throw std::runtime_error("setter broke"); }, 1, 1);
  auto good = Tweens::To<float>([&] { return ok; }, [&](float v) { ok = v; }, 1, 1);
  good->SetEase(Ease::Linear);
  Tweens::Update(0.5f);
  // The second update shows that the bad tween was dropped: its setter is not called again, so the
  // error is logged once, while the good one goes on to 0.75.
  Tweens::Update(0.25f);
  EXPECT_FALSE(bad->IsActive());
  EXPECT_FLOAT_EQ(ok, 0.75f);
  EXPECT_EQ(capture.Count(Platform::LogLevel::Error, "setter broke"), 1);
  Tweens::KillAll();
}

}  // namespace
