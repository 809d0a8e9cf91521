#include "core/SignalHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Runner.h"
#include "core/SignalBinding.h"
#include "core/TouchSignals.h"
#include "rules/GameSignals.h"
#include "ui/PresentationSignals.h"

namespace {

using GameCore::BatchSignalHandler;
using GameCore::Frame;
using GameCore::FramePhase;
using GameCore::Runner;
using GameCore::SignalHandler;
using GameCore::SignalHub;
using GameCore::SignalType;

struct Alpha : GameCore::ISignal {
  int value = 0;
};
struct Beta : GameCore::ISignal {
  int value = 0;
};
struct Gamma : GameCore::ISignal {};

class SignalHubTest : public ::testing::Test {
 protected:
  // The three classes keep static state that outlives a test. InitRunner comes last, after the
  // resets, so that nothing it sets up is wiped again.
  void SetUp() override {
    SignalHub::ResetForTests();
    Runner::ResetForTests();
    Frame::ResetForTests();
    Runner::InitRunner();
  }
  // Handlers bound by Record capture this fixture, so the hub has to drop them before the fixture
  // is destroyed.
  void TearDown() override {
    SignalHub::ResetForTests();
    Runner::ResetForTests();
    Frame::ResetForTests();
  }

  // Logs name and value joined, so Alpha 2 recorded as "a" gives "a2". T needs a numeric member
  // called value, which Gamma lacks.
  template <typename T>
  void Record(const std::string& name) {
    SignalHub::Bind(
        SignalHandler<T>([this, name](const T& s) { log.push_back(name + std::to_string(s.value)); }, this),
        false);
  }

  std::vector<std::string> log;
};

TEST_F(SignalHubTest, BusesGetIndicesInOrderOfFirstUse) {
  // Asking for an index does not create the bus; the queue query on the next line does, and so
  // takes 0 for Beta.
  EXPECT_EQ(SignalType<Beta>::Index(), -1);
  EXPECT_FALSE(SignalHub::HasSignalInQueue<Beta>());
  // Even unbinding a handler that was never bound counts as first use, so Gamma gets 1 before
  // Alpha is fired.
  SignalHub::Unbind(SignalHandler<Gamma>([](const Gamma&) {}));
  SignalHub::Fire(Alpha{});
  EXPECT_EQ(SignalType<Beta>::Index(), 0);
  EXPECT_EQ(SignalType<Gamma>::Index(), 1);
  EXPECT_EQ(SignalType<Alpha>::Index(), 2);
  EXPECT_TRUE(SignalHub::HasSignalInQueue<Alpha>());
}

TEST_F(SignalHubTest, FlushRunsInTheLatePhaseGroupedByTypeInOrderOfFirstUse) {
  Record<Alpha>("a");
  Record<Beta>("b");
  // Beta is fired first, yet Alpha was bound first and is flushed first. Within one type the
  // firing order holds: b1, then b3.
  SignalHub::Fire(Beta{{}, 1});
  SignalHub::Fire(Alpha{{}, 2});
  SignalHub::Fire(Beta{{}, 3});

  Frame::Begin(0.016f);
  Frame::Run(FramePhase::Update);
  EXPECT_TRUE(log.empty());
  Frame::Run(FramePhase::LateUpdate);
  EXPECT_EQ(log, std::vector<std::string>({"a2", "b1", "b3"}));

  // Fired after this frame's flush: delivered at the next one.
  SignalHub::Fire(Alpha{{}, 4});
  Frame::Run(FramePhase::EndOfFrame);
  EXPECT_EQ(log.size(), 3u);
  Frame::Step(0.016f);
  EXPECT_EQ(log.back(), "a4");
  EXPECT_FALSE(SignalHub::HasSignalInQueue<Alpha>());
}

TEST_F(SignalHubTest, BatchSubscribersGetTheWholeFrameInOneCall) {
  std::vector<int> counts;
  SignalHub::Bind<Tessel::DestroyTileSignal>(
      [&](const std::vector<Tessel::DestroyTileSignal>&, int n) { counts.push_back(n); }, false);
  for (int i = 0; i < 5; ++i) SignalHub::Fire(Tessel::DestroyTileSignal{});
  // A vector is queued element by element: 5 single signals and these 3 make one batch of 8. The
  // second Step finds an empty queue and must not call the handler with 0.
  SignalHub::Fire(std::vector<Tessel::DestroyTileSignal>(3));
  Frame::Step(0.016f);
  Frame::Step(0.016f);
  EXPECT_EQ(counts, std::vector<int>({8}));
}

TEST_F(SignalHubTest, ASignalFiredDuringTheFlushWaitsIfItsBusWasAlreadyFlushed) {
  // Binding Beta first puts its bus ahead of Alpha's. The flush has passed Beta's empty queue when
  // Alpha's handler fires, so 1 + 1 arrives as "b2" one frame later.
  Record<Beta>("b");
  SignalHub::Bind(SignalHandler<Alpha>(
                      [](const Alpha& a) {
                        SignalHub::Fire(Beta{{}, a.value + 1});
                      },
                      this),
                  false);
  SignalHub::Fire(Alpha{{}, 1});
  Frame::Step(0.016f);
  EXPECT_TRUE(log.empty());
  Frame::Step(0.016f);
  EXPECT_EQ(log, std::vector<std::string>({"b2"}));
}

TEST_F(SignalHubTest, ATypeFirstUsedDuringTheFlushIsFlushedInTheSamePass) {
  // The flush has to notice buses added while it runs: a count taken at its start would leave "b2"
  // for the next frame.
  SignalHub::Bind(SignalHandler<Alpha>(
                      [this](const Alpha& a) {
                        Record<Beta>("b");  // Beta's bus is created here, after Alpha's
                        SignalHub::Fire(Beta{{}, a.value + 1});
                      },
                      this),
                  false);
  SignalHub::Fire(Alpha{{}, 1});
  Frame::Step(0.016f);
  EXPECT_EQ(log, std::vector<std::string>({"b2"}));
}

TEST_F(SignalHubTest, ClearAllDropsQueuesAndSubscribersButKeepsTheBuses) {
  Record<Alpha>("a");
  SignalHub::Fire(Alpha{{}, 1});
  SignalHub::ClearAll();
  EXPECT_FALSE(SignalHub::HasSignalInQueue<Alpha>());
  // Fired after the clearing, so an empty log proves that the subscriber is gone and not just the
  // first signal.
  SignalHub::Fire(Alpha{{}, 2});
  Frame::Step(0.016f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(SignalType<Alpha>::Index(), 0);
}

TEST_F(SignalHubTest, ResetForgetsEverythingAndTheFlushIsScheduledOnce) {
  Record<Alpha>("a");
  SignalHub::ResetForTests();
  EXPECT_EQ(SignalType<Alpha>::Index(), -1);

  // Reset without a runner reset: the old flush must not run besides the new one.
  Record<Alpha>("a");
  SignalHub::Fire(Alpha{{}, 1});
  Frame::Step(0.016f);
  // One entry although "a" was bound twice: the first binding went with the reset.
  EXPECT_EQ(log, std::vector<std::string>({"a1"}));
}

// The binding lasts as long as its holder: moving hands it on, replacing or destroying it unbinds.
TEST_F(SignalHubTest, ABindingUnbindsWhenItsHolderLetsItGo) {
  auto listen = [this](const std::string& name) {
    return GameCore::SignalBinding(
        SignalHandler<Alpha>([this, name](const Alpha& s) { log.push_back(name + std::to_string(s.value)); }),
        false);
  };
  auto fire = [](int value) {
    SignalHub::Fire(Alpha{{}, value});
    Frame::Step(0.016f);
  };
  std::vector<GameCore::SignalBinding> held;
  {
    GameCore::SignalBinding first = listen("a");
    held.push_back(std::move(first));
  }
  fire(1);
  held.front() = listen("b");
  fire(2);
  held.clear();
  fire(3);
  EXPECT_EQ(log, std::vector<std::string>({"a1", "b2"}));
}

TEST_F(SignalHubTest, CatalogueSignalsCarryTheirPayloads) {
  // The handlers below hold references to these locals, so they must not be called once the test
  // body has ended.
  std::vector<Tessel::ItemUpdatedSignal> items;
  std::vector<GameCore::DragMovedSignal> drags;
  std::string button;
  SignalHub::Bind(SignalHandler<Tessel::ItemUpdatedSignal>(
                      [&](const Tessel::ItemUpdatedSignal& s) { items.push_back(s); }),
                  false);
  SignalHub::Bind(SignalHandler<GameCore::DragMovedSignal>(
                      [&](const GameCore::DragMovedSignal& s) { drags.push_back(s); }),
                  false);
  // A lambda binds with the signal type named.
  SignalHub::Bind<Tessel::ButtonPressedSignal>(
      [&](const Tessel::ButtonPressedSignal& s) { button = s.buttonName; }, false);
  SignalHub::Fire(Tessel::ItemUpdatedSignal(Tessel::PowerupType::Rocket));
  SignalHub::Fire(GameCore::DragMovedSignal({3, 4}, {1, 0}, {2, 4}));
  // A string this long lives on the heap, so the last check also covers its ownership on the way
  // through the queue.
  SignalHub::Fire(Tessel::ButtonPressedSignal("a button name longer than the short-string buffer"));
  Frame::Step(0.016f);

  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].type, Tessel::PowerupType::Rocket);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], GameCore::DragMovedSignal({3, 4}, {1, 0}, {2, 4}));
  EXPECT_EQ(button, "a button name longer than the short-string buffer");
}

}  // namespace
