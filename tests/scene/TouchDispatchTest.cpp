#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/TouchSignals.h"
#include "scene/TouchSignalDispatcher.h"

namespace SceneTest {
namespace {

class TouchDispatchTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Listen<GameCore::TouchBeganSignal>("began");
    Listen<GameCore::TouchEndedSignal>("ended");
    Listen<GameCore::DragBeganSignal>("dragBegan");
    Listen<GameCore::DragMovedSignal>("dragMoved");
    Listen<GameCore::DragEndedSignal>("dragEnded");
    Listen<GameCore::TouchCanceledSignal>("canceled");
  }

  template <typename S>
  void Listen(std::string name) {
    listening.emplace_back(GameCore::SignalHandler<S>([this, name](const S& s) {
                             log.push_back(name);
                             positions.push_back(s.pos);
                           }),
                           true);
  }

  std::vector<std::string> log;
  std::vector<Platform::Vector2> positions;
};

// A move of 0.05 is swallowed and the touch still ends as a tap, while 0.2 starts a drag, so the
// limit lies between them. The move that starts the drag sends dragBegan without dragMoved, and a
// drag finishes with dragEnded in place of ended.
TEST_F(TouchDispatchTest, ASmallMoveStaysATapAndALargeOneBecomesADrag) {
  GameCore::TouchSignalDispatcher d;
  d.OnTouchBegan({1, 1});
  d.OnTouchMoved({1.05f, 1});
  d.OnTouchEnded({1.05f, 1});
  EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));

  log.clear();
  d.OnTouchBegan({0, 0});
  d.OnTouchMoved({0.2f, 0});
  d.OnTouchMoved({0.5f, 0});
  d.OnTouchEnded({0.5f, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"began", "dragBegan", "dragMoved", "dragEnded"}));
  EXPECT_FALSE(d.IsTouching());
  EXPECT_FALSE(d.IsDragging());
  // Moves and ends without a touch in progress are ignored.
  log.clear();
  d.OnTouchMoved({3, 3});
  d.OnTouchEnded({3, 3});
  EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, DragSignalsCarryTheStepSinceTheLastMoveAndTheStart) {
  GameCore::TouchSignalDispatcher d;
  std::vector<GameCore::DragMovedSignal> moves;
  listening.emplace_back(GameCore::SignalHandler<GameCore::DragMovedSignal>(
                             [&](const GameCore::DragMovedSignal& s) { moves.push_back(s); }),
                         true);
  d.OnTouchBegan({0, 0});
  d.OnTouchMoved({0.3f, 0});
  d.OnTouchMoved({0.5f, 0.1f});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NEAR(moves[0].deltaPos.x, 0.2f, 1e-5);
  EXPECT_NEAR(moves[0].deltaPos.y, 0.1f, 1e-5);
  EXPECT_EQ(moves[0].startPos, (Platform::Vector2{0, 0}));
}

// Through the engine: a touch on the board fires in world units, one that starts on a button
// fires nothing for its whole life.
TEST_F(TouchDispatchTest, TouchesThatStartOverTheInterfaceAreLeftToIt) {
  engine->RegisterScene("Probe", [](Eng::Engine& e, Eng::Scene&) {
    e.MainCamera().orthoSize = 9.6f;
    e.CreateNode("Dispatcher")->AddComponent<GameCore::TouchSignalDispatcher>();
    Eng::Node* canvas = e.CreateCanvas("Canvas");
    Eng::Node* button = e.CreateNode("Button", canvas);
    auto& r = button->Rect();
    // Anchored at the bottom middle with a size of 400 by 200, the button covers x 340 to 740 in
    // the lowest 200 reference pixels.
    r.anchorMin = r.anchorMax = {0.5f, 0};
    r.pivot = {0.5f, 0};
    r.sizeDelta = {400, 200};
    button->AddComponent<Eng::Image>();
    button->AddComponent<Eng::Button>();
  });
  engine->LoadSceneNow("Probe");
  engine->Step(kDt);
  // Reference pixel (540, 960) is the middle of the screen: world (0, 0).
  engine->InjectPointer(Eng::ScriptEntry::Kind::Down, {540, 960});
  engine->Step(kDt);
  engine->InjectPointer(Eng::ScriptEntry::Kind::Up, {540, 960});
  engine->Step(kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(positions[0].x, 0, 0.05f);
  EXPECT_NEAR(positions[0].y, 0, 0.05f);

  log.clear();
  // Pointer y grows downwards, so 1850 is inside the button. The move to 1000 leaves it, and still
  // nothing may fire.
  engine->InjectPointer(Eng::ScriptEntry::Kind::Down, {540, 1850});
  engine->Step(kDt);
  engine->InjectPointer(Eng::ScriptEntry::Kind::Move, {540, 1000});
  engine->Step(kDt);
  engine->InjectPointer(Eng::ScriptEntry::Kind::Up, {540, 1000});
  engine->Step(kDt);
  // front() is evaluated only when the check fails, and then the log has an entry.
  EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
}  // namespace SceneTest
