#include <future>
#include <string>

#include "StagePresentationFixture.h"
#include "platform/threads/ThreadPool.h"
#include "scene/IdleHint.h"

namespace SceneTest {
namespace {

// Keeps every worker of the shared pool waiting until released, so that work queued meanwhile
// cannot start.
class HeldPool {
 public:
  HeldPool() {
    auto& pool = Platform::ThreadPool::Shared();
    for (std::size_t i = 0; i < pool.WorkerCount(); ++i) pool.Enqueue([gate = _gate] { gate.wait(); });
  }
  ~HeldPool() { Release(); }
  void Release() {
    if (!_released) _open.set_value();
    _released = true;
  }

 private:
  std::promise<void> _open;
  std::shared_future<void> _gate = _open.get_future().share();
  bool _released = false;
};

class IdleHintTest : public StagePresentationFixture {
 protected:
  // Two groups: three 0s and a pair of 1s.
  MainGameController* StartOnTwoGroups() { return StartOn({"11234", "00043"}); }
  IdleHint* Hint() {
    Eng::Node* node = engine->ActiveScene().Find("IdleHint");
    return node ? node->GetComponent<IdleHint>() : nullptr;
  }
  // Idle for the whole wait, then until the search's worker is done and a frame has seen it.
  void Idle(float seconds = IdleHint::kIdleSeconds + 0.1f) {
    Run(seconds);
    Platform::ThreadPool::Shared().WaitIdle();
    engine->Step(kDt);
  }
};

TEST_F(IdleHintTest, InTwoTapModeTheHintPulsesTheGroupWithoutSelectingIt) {
  auto* c = StartOnTwoGroups();
  User().isSingleTap = false;
  ASSERT_NE(Hint(), nullptr);
  Idle(IdleHint::kIdleSeconds - 0.5f);
  EXPECT_FALSE(Hint()->Showing()) << "before the idle time";
  Idle(1);
  ASSERT_TRUE(Hint()->Showing());
  EXPECT_TRUE(Match(c).selectingTiles.empty());
  for (TileRenderer* view : c->SharedData()->tileRenderers) {
    if (view) {
      EXPECT_FALSE(view->Selecting());
    }
  }
}

// While the board may not be touched, or a powerup waits for its target, nothing is hinted.
TEST_F(IdleHintTest, NoHintWhileThePlayerCannotTapAGroup) {
  struct Case {
    const char* name;
    void (*set)(MainGameSharedData&);
  };
  const Case cases[] = {
      {"touch locked", [](MainGameSharedData& d) { d.lockTouch = true; }},
      {"in a tutorial", [](MainGameSharedData& d) { d.isInTutorial = true; }},
      {"a rocket armed", [](MainGameSharedData& d) { d.selectingPowerup = PowerupType::Rocket; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* c = StartOnTwoGroups();
    k.set(*c->SharedData());
    Idle();
    EXPECT_FALSE(Hint()->Showing());
  }
}

// A search still running when the board changes is for a board that is gone: its answer is dropped,
// and the next hint waits for a full idle time on the new board.
TEST_F(IdleHintTest, AnAnswerForABoardThatChangedMeanwhileIsDropped) {
  auto* c = StartOnTwoGroups();
  {
    HeldPool held;
    Run(IdleHint::kIdleSeconds + 0.1f);
    // Without a tap or an animation in between: only the board itself tells.
    BoardSetup::Fill(Match(c), BoardSetup::FromPicture({"22", "33"}));
    engine->Step(kDt);
  }
  Idle(0.1f);
  EXPECT_FALSE(Hint()->Showing());
  c->Hub()->AddEvent(UpdateBoardEvent{});
  Settle(c);
  Idle();
  EXPECT_TRUE(Hint()->Showing());
}

}  // namespace
}  // namespace SceneTest
