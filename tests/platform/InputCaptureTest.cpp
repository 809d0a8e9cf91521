/*
 * Feeds injected pointer, key and text events through a headless engine and compares what the
 * captureInput hook sees with what the game's input shows. Events are queued by the Inject calls
 * and looked at after the next Step, where the hook's return value decides whether the game gets
 * them. The three-finger test needs no engine: it hands made-up touch lists straight to the
 * detector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"

namespace {

using namespace Platform::Engine;
using Platform::Vector2;

// A headless engine whose capture hook is switched by the test.
struct Captured {
  Captured() {
    EngineOptions options;
    options.headless = true;
    options.width = 108;
    options.height = 192;
    engine = std::make_unique<Engine>(options);
    EXPECT_TRUE(engine->Init());
    // The hook keeps a pointer to this object, so a Captured must stay where it was built. Touches
    // are overwritten at each call, while text is appended, so that pieces arriving separately
    // join up.
    engine->hooks.captureInput = [this](const Input& raw) {
      rawTouches = raw.TouchCount();
      rawText += raw.TextTyped();
      return capturing;
    };
  }
  std::unique_ptr<Engine> engine;
  bool capturing = false;
  int rawTouches = 0;
  std::string rawText;
};

TEST(InputCaptureTest, WhileCapturedTheGameSeesNothingAndItsTouchEndsCancelled) {
  Captured c;
  Engine& e = *c.engine;
  e.InjectPointer(ScriptEntry::Kind::Down, {540, 960});
  e.Step(0.016f);
  ASSERT_EQ(e.GetInput().TouchCount(), 1);
  EXPECT_EQ(e.GetInput().GetTouch(0).phase, TouchPhase::Began);

  // The capture starts while the game holds the touch: the game's touch ends, cancelled, once.
  c.capturing = true;
  e.InjectKey("Escape");
  e.InjectText("coins 500");
  e.Step(0.016f);
  ASSERT_EQ(e.GetInput().TouchCount(), 1);
  EXPECT_EQ(e.GetInput().GetTouch(0).phase, TouchPhase::Canceled);
  // The cancelled touch also releases mouse button 0, so game code that follows the mouse does not
  // see it held for the whole capture.
  EXPECT_TRUE(e.GetInput().MouseButtonUp(0));
  EXPECT_FALSE(e.GetInput().KeyDown("Escape"));
  EXPECT_EQ(e.GetInput().TextTyped(), "");
  EXPECT_EQ(c.rawText, "coins 500");
  // The raw input still holds the touch: the capture changes the game's view, not what the hook
  // receives.
  EXPECT_EQ(c.rawTouches, 1);

  // A touch that began during the capture stays hidden after it, until it lifts.
  e.InjectPointer(ScriptEntry::Kind::Up, {540, 960});
  e.Step(0.016f);
  e.InjectPointer(ScriptEntry::Kind::Down, {100, 100});
  e.Step(0.016f);
  EXPECT_EQ(e.GetInput().TouchCount(), 0);
  c.capturing = false;
  // The finger is still down when the capture ends. Showing it now would give the game a touch in
  // the middle, with no Began before it.
  e.InjectPointer(ScriptEntry::Kind::Move, {120, 120});
  e.Step(0.016f);
  EXPECT_EQ(e.GetInput().TouchCount(), 0);
  EXPECT_FALSE(e.GetInput().MouseButton(0));
  e.InjectPointer(ScriptEntry::Kind::Up, {120, 120});
  e.Step(0.016f);
  // The release is hidden as well, or the game would see a button go up that never went down for
  // it.
  EXPECT_FALSE(e.GetInput().MouseButtonUp(0));

  // Released, the game gets new touches and keys again.
  e.InjectPointer(ScriptEntry::Kind::Down, {540, 960});
  e.InjectKey("Escape");
  e.Step(0.016f);
  EXPECT_EQ(e.GetInput().TouchCount(), 1);
  EXPECT_TRUE(e.GetInput().KeyDown("Escape"));
}

TEST(InputCaptureTest, TextLongerThanOneEventArrivesWhole) {
  Captured c;
  // The accented letters and the check mark take several bytes each, so a cut inside a character
  // must be joined back byte for byte.
  const std::string text = "remote stag_ads {\"interstitial\": \"ünïcode ✓ text\"}";
  c.engine->InjectText(text);
  c.engine->Step(0.016f);
  EXPECT_EQ(c.rawText, text);
}

Touch Finger(std::int64_t id, Vector2 p, TouchPhase phase) { return {id, p, {}, phase}; }

TEST(ThreeFingerTapTest, OnlyThreeStillFingersLiftedSoonMakeATap) {
  struct Case {
    const char* name;
    int fingers;
    float slide;
    double liftAt;
    bool tap;
  };
  const Case cases[] = {
      {"three still fingers", 3, 0, 0.2, true}, {"two fingers", 2, 0, 0.2, false},
      {"four fingers", 4, 0, 0.2, false},       {"a finger slides", 3, 50, 0.2, false},
      {"held too long", 3, 0, 1.0, false},
  };
  for (const Case& c : cases) {
    ThreeFingerTap detector;
    std::vector<Touch> down, up;
    for (int i = 0; i < c.fingers; ++i) {
      down.push_back(Finger(i, {100.f * i, 100}, TouchPhase::Began));
      // Only the first finger slides: in that case it lands at 0 and lifts at 50, while the others
      // lift where they landed.
      up.push_back(Finger(i, {100.f * i + (i == 0 ? c.slide : 0), 100}, TouchPhase::Ended));
    }
    // The mouse is no finger.
    down.push_back(Finger(-1, {0, 0}, TouchPhase::Began));
    // With the mouse entry, id -1, the three-finger list holds four touches and must still count
    // as three. Nothing fires on the way down.
    EXPECT_FALSE(detector.Feed(down, 0, 20)) << c.name;
    EXPECT_EQ(detector.Feed(up, c.liftAt, 20), c.tap) << c.name;
    // It fires once.
    EXPECT_FALSE(detector.Feed({}, c.liftAt + 0.1, 20)) << c.name;
  }
}

}  // namespace
