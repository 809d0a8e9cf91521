#include <gtest/gtest.h>

#include <memory>

#include "core/Runner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"
#include "ui/UIController.h"

namespace UiTest {
namespace {

using namespace Tessel;
namespace Eng = Platform::Engine;

// Nothing of the heads-up display can be touched in a band at the top or the bottom of the screen.
bool BandIsClear(Eng::Engine& engine, float fromY, float toY, float width) {
  for (float y = fromY + 2; y < toY; y += 6)
    for (float x = 2; x < width; x += 12)
      if (engine.InterfaceHit({x, y})) return false;
  return true;
}

// A tall phone's notch (141 pixels) and home bar (102): the display moves out of both, and the
// world (the board) keeps to what they leave.
TEST(SafeAreaTest, TheDisplayKeepsOutOfTheInsetsAndTheWorldFitsBetweenThem) {
  for (const bool inset : {false, true}) {
    SCOPED_TRACE(inset ? "with insets" : "without");
    Eng::EngineOptions options;
    options.headless = true;
    options.width = 1080;
    options.height = 2340;
    if (inset) options.safeArea = {141, 0, 102, 0};
    auto engine = std::make_unique<Eng::Engine>(options);
    ASSERT_TRUE(engine->Init());
    GameCore::Runner::InitRunner();
    engine->RegisterScene("Hud", [](Eng::Engine&, Eng::Scene& scene) { BuildHud(scene, HudArt{}); });
    engine->LoadSceneNow("Hud");
    engine->Step(1.f / 60);
    const auto& m = Eng::Space::Get();
    // The shown world's top and bottom edges on the screen.
    const float top = Eng::Space::WorldToScreen({0, m.cameraPosition.y + m.orthoSize}).y;
    const float bottom = Eng::Space::WorldToScreen({0, m.cameraPosition.y - m.orthoSize}).y;
    if (inset) {
      EXPECT_TRUE(BandIsClear(*engine, 0, 141, 1080));
      EXPECT_TRUE(BandIsClear(*engine, 2340 - 102, 2340, 1080));
      EXPECT_NEAR(top, 141, 0.5f);
      EXPECT_NEAR(bottom, 2340 - 102, 0.5f);
    } else {
      // The same bands hold the menu button and the powerups when nothing is kept clear.
      EXPECT_FALSE(BandIsClear(*engine, 0, 141, 1080) && BandIsClear(*engine, 2340 - 102, 2340, 1080));
      EXPECT_NEAR(top, 0, 0.5f);
      EXPECT_NEAR(bottom, 2340, 0.5f);
    }
    engine.reset();
  }
}

}  // namespace
}  // namespace UiTest
