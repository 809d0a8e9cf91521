#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"
#include "platform/random/Random.h"
#include "support/LogCapture.h"

namespace {

using namespace Platform::Engine;
using Platform::Vector2;
using Platform::Vector3;

// Logs its start, update and destroy calls under its name. The log belongs to the test and must
// outlive the scene, since destroying a node still writes to it.
struct Probe : Component {
  explicit Probe(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void Start() override { log->push_back(name + ".start"); }
  void Update(float) override { log->push_back(name + ".update"); }
  void OnDestroy() override { log->push_back(name + ".destroy"); }
  std::vector<std::string>* log;
  std::string name;
};

TEST(SceneTest, SwitchingAtTheEndOfTheFrameDestroysTheOldSceneButNotPersistentObjects) {
  std::vector<std::string> log;
  Engine engine;
  engine.RegisterScene("A", [&](Engine& e, Scene&) {
    Node* a = e.CreateNode("a");
    a->AddComponent<Probe>(&log, "a");
    a->AddDestroyHook([&] { log.push_back("a.hook"); });
    e.CreateNode("child", a)->AddComponent<Probe>(&log, "child");
    Node* keep = e.CreateNode("keep");
    keep->AddComponent<Probe>(&log, "keep");
    e.MarkPersistent(keep);
  });
  engine.RegisterScene("B", [&](Engine& e, Scene&) { e.CreateNode("b")->AddComponent<Probe>(&log, "b"); });
  engine.LoadSceneNow("A");
  // The first step gets the start calls out of the way, so the cleared log below holds nothing but
  // the frame of the switch.
  engine.Step(0.016f);
  log.clear();

  engine.LoadScene("B");
  EXPECT_EQ(engine.ActiveScene().Name(), "A") << "the switch waits for the end of the frame";
  engine.Step(0.016f);
  EXPECT_EQ(engine.ActiveScene().Name(), "B");
  // The old scene still gets its full update before it goes. Persistent nodes update first, though
  // "keep" was created last; children are destroyed before their parent, and a node's hooks run
  // after its components' OnDestroy.
  EXPECT_EQ(log, (std::vector<std::string>{"keep.update", "a.update", "child.update", "child.destroy",
                                           "a.destroy", "a.hook"}));
  EXPECT_EQ(engine.ActiveScene().Find("a"), nullptr);
  EXPECT_NE(engine.PersistentScene().Find("keep"), nullptr);
  log.clear();
  engine.Step(0.016f);
  // "b" was created at the end of the previous frame, so it starts in this one, just before its
  // first update.
  EXPECT_EQ(log, (std::vector<std::string>{"keep.update", "b.start", "b.update"}));

  TestSupport::LogCapture capture;
  // An unknown name is logged and the active scene stays, even after the step in which a switch
  // would have happened.
  engine.LoadScene("Nowhere");
  EXPECT_TRUE(capture.Contains("Unknown scene 'Nowhere'"));
  engine.Step(0.016f);
  EXPECT_EQ(engine.ActiveScene().Name(), "B");
}

TEST(SceneTest, DestroyedNodesStopAtOnceAndAreFreedAtTheEndOfTheFrame) {
  std::vector<std::string> log;
  Scene scene("s");
  Node* a = scene.CreateNode("a");
  a->AddComponent<Probe>(&log, "a");
  Node* b = scene.CreateNode("b");
  b->AddComponent<Probe>(&log, "b");
  // A weak pointer shows when the node is really freed without keeping it alive.
  std::weak_ptr<Node> weakA = a->weak_from_this();
  a->Destroy();
  scene.Update(0.1f);
  // "a" was destroyed before its first update, so it neither starts nor updates, yet its memory is
  // still there.
  EXPECT_EQ(log, (std::vector<std::string>{"b.start", "b.update"}));
  EXPECT_FALSE(weakA.expired());
  scene.CollectDestroyed();
  EXPECT_TRUE(weakA.expired());
  // OnDestroy comes with the collection, not with Destroy, and also for a component that was never
  // started.
  EXPECT_EQ(log.back(), "a.destroy");
}

struct Throws : Component {
  void Update(float) override { throw std::runtime_error("boom"); }
};

TEST(SceneTest, AFailingComponentIsLoggedAndTheOthersStillUpdate) {
  TestSupport::LogCapture capture;
  std::vector<std::string> log;
  Scene scene("s");
  // The failing node is created first, so the good one shows that the loop carries on past the
  // exception.
  scene.CreateNode("bad")->AddComponent<Throws>();
  scene.CreateNode("good")->AddComponent<Probe>(&log, "good");
  scene.Update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"good.start", "good.update"}));
  EXPECT_TRUE(capture.Contains("Update of 'bad' failed: boom"));
}

TEST(SceneTest, AParticleBurstFallsFadesAndRemovesItself) {
  Engine engine;
  Node* node = engine.CreateNode("burst");
  node->SetPosition({1, 2, 0});
  ParticleBurst::Settings s;
  s.count = 8;
  s.lifetime = 0.25f;
  s.speedMin = s.speedMax = 0;
  s.gravity = -10;
  auto* burst = node->AddComponent<ParticleBurst>(s, std::make_shared<Platform::SeededRandom>(7));
  std::weak_ptr<Node> weak = node->weak_from_this();
  engine.Step(0.125f);
  ASSERT_EQ(burst->Particles().size(), 8u);
  EXPECT_LT(burst->Particles()[0].position.y, 2);
  EXPECT_FLOAT_EQ(burst->Particles()[0].position.x, 1);
  engine.Step(0.125f);
  engine.Step(0.125f);
  EXPECT_TRUE(weak.expired());
}

// Shards start across their box, at sizes and turns of their own, drawn from the stream the burst is
// given.
TEST(SceneTest, AParticleBurstSpreadsAndSpinsItsShards) {
  Engine engine;
  Node* node = engine.CreateNode("burst");
  ParticleBurst::Settings s;
  s.count = 40;
  s.speedMin = s.speedMax = 0;
  s.gravity = 0;
  s.emitSize = {2, 1};
  s.sizeJitter = 0.5f;
  s.spin = 360;
  auto* burst = node->AddComponent<ParticleBurst>(s, std::make_shared<Platform::SeededRandom>(7));
  engine.Step(0.1f);
  float minX = 1, maxX = -1, minSize = 2, maxSize = 0;
  for (const auto& p : burst->Particles()) {
    EXPECT_LE(std::abs(p.position.x), 1.f);
    EXPECT_LE(std::abs(p.position.y), 0.5f);
    minX = std::min(minX, p.position.x), maxX = std::max(maxX, p.position.x);
    minSize = std::min(minSize, p.size), maxSize = std::max(maxSize, p.size);
    EXPECT_GE(p.size, 0.5f);
    EXPECT_LE(p.size, 1.5f);
    EXPECT_LE(std::abs(p.spinRate), 360.f);
  }
  EXPECT_GT(maxX - minX, 1.f) << "spread across the box";
  EXPECT_GT(maxSize - minSize, 0.3f) << "sizes vary";
}

TEST(SceneTest, WorldTransformsComposeThroughParents) {
  Scene scene("s");
  Node* parent = scene.CreateNode("p");
  parent->SetLocalPosition({2, 1, 0});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  Node* child = scene.CreateNode("c", parent);
  child->SetLocalPosition({1, 0, 0});
  // Scale, then turn, then move: (1, 0) doubles to (2, 0), turns by 90 degrees to (0, 2) and
  // shifts by (2, 1) to (2, 3).
  Vector3 p = child->Position();
  EXPECT_NEAR(p.x, 2, 1e-5f);
  EXPECT_NEAR(p.y, 3, 1e-5f);
  EXPECT_NEAR(child->Rotation(), 90, 1e-4f);
  EXPECT_NEAR(child->LossyScale().x, 2, 1e-5f);
  // The way back: the origin less (2, 1) is (-2, -1), turned by -90 degrees (-1, 2), halved (-0.5,
  // 1).
  child->SetPosition({0, 0, 0});
  EXPECT_NEAR(child->LocalPosition().x, -0.5f, 1e-5f);
  EXPECT_NEAR(child->LocalPosition().y, 1.0f, 1e-5f);
  EXPECT_EQ(scene.Find("p/c"), child);
  // Hanging a node under its own child would make a loop in the tree, so it is refused.
  EXPECT_THROW(parent->SetParent(child), std::logic_error);
}

TEST(SceneTest, InterfaceRectsFollowAnchorsAndPivots) {
  EngineOptions options;
  options.width = 540;
  options.height = 960;
  Engine engine(options);
  Node* canvas = engine.CreateCanvas("canvas");
  Node* bar = engine.CreateNode("bar", canvas);
  auto& r = bar->Rect();
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 1};
  // The size is added to the span of the anchors: 1080 - 100 = 980 across, while the equal y
  // anchors span nothing and leave 200.
  r.sizeDelta = {-100, 200};
  r.anchoredPosition = {0, -50};
  EXPECT_EQ(bar->Size(), Vector2(980, 200));
  Node* icon = engine.CreateNode("icon", bar);
  // Anchor and pivot both at the lower left put the icon's origin exactly on that corner of the
  // bar.
  icon->Rect().anchorMin = icon->Rect().anchorMax = {0, 0};
  icon->Rect().pivot = {0, 0};
  icon->Rect().sizeDelta = {80, 80};
  // Bottom-left of the bar: x 50, y 1920 - 50 - 200 in canvas units.
  Vector2 c = icon->WorldMatrix().Apply({0, 0});
  EXPECT_NEAR(c.x, 50, 1e-3f);
  EXPECT_NEAR(c.y, 1670, 1e-3f);
  // Interface nodes report world positions through the canvas and the camera.
  Vector3 w = icon->Position();
  // The screen is half the canvas size and counts y from the top: 50 / 2 = 25 and (1920 - 1670) /
  // 2 = 125.
  Vector2 screen = Space::WorldToScreen({w.x, w.y});
  EXPECT_NEAR(screen.x, 25, 1e-3f);
  EXPECT_NEAR(screen.y, 125, 1e-3f);
  icon->SetPosition({0, 0, 0});
  // The world origin lies in the middle of the screen, 540 / 2 = 270.
  EXPECT_NEAR(Space::CanvasToScreen(icon->WorldMatrix().Apply({0, 0})).x, 270, 1e-3f);
}

}  // namespace
