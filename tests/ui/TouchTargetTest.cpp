#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Runner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"
#include "ui/UIController.h"
#include "ui/UiLayout.h"

namespace UiTest {
namespace {

using namespace Tessel;
namespace Eng = Platform::Engine;

constexpr float kDt = 1.f / 60;

// On the smallest screen we support, every button answers a finger 48 pixels across.
class TouchTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Eng::EngineOptions options;
    options.headless = true;
    options.width = 360;
    options.height = 640;
    engine = std::make_unique<Eng::Engine>(options);
    ASSERT_TRUE(engine->Init());
    GameCore::Runner::InitRunner();
    engine->RegisterScene("Hud", [this](Eng::Engine&, Eng::Scene& scene) {
      BuildHud(scene, HudArt{});
      UiLayout b(scene, art, kPopupLook);
      Eng::Node* root = b.RootCanvas("Popup");
      Eng::Node* panel = b.At("Panel", root, {0.5f, 0.5f}, {0, -200}, {800, 600});
      b.CloseButton(panel, {-60, -60});
      b.Button(b.At("Small", panel, {0.5f, 0.5f}, {-200, 0}, {100, 60}), "small");
      large = b.At("Large", panel, {0.5f, 0.5f}, {150, 0}, {300, 200});
      b.Image(large, nullptr, Platform::Color::White(), true);
      b.Button(large, "large");
    });
    engine->LoadSceneNow("Hud");
    engine->Step(kDt);
  }
  void TearDown() override { engine.reset(); }
  bool Hits(Eng::Node* button, Platform::Vector2 screen) {
    for (Eng::Node* n = engine->InterfaceHit(screen); n; n = n->Parent())
      if (n == button) return true;
    return false;
  }

  HudArt art;
  Eng::Node* large = nullptr;
  std::unique_ptr<Eng::Engine> engine;
};

TEST_F(TouchTargetTest, EveryShownButtonCatchesAFingerWidthAroundItsCentre) {
  std::vector<Eng::Node*> buttons;
  engine->ActiveScene().Root().Visit(
      [&](Eng::Node& n) {
        if (n.GetComponent<Eng::Button>() && n.ActiveInHierarchy()) buttons.push_back(&n);
      },
      true);
  // Without this floor, a scene that failed to build its buttons would pass with an empty loop.
  ASSERT_GE(buttons.size(), 8u) << "menu, four powerups, close, small and large";
  constexpr float kHalfFinger = 23.5f;  // pixels, just inside 48
  for (Eng::Node* button : buttons) {
    SCOPED_TRACE(button->Name());
    const Platform::Vector3 p = button->Position();
    const Platform::Vector2 centre = Eng::Space::WorldToScreen({p.x, p.y});
    for (Platform::Vector2 d : {Platform::Vector2{kHalfFinger, 0}, Platform::Vector2{-kHalfFinger, 0},
                                Platform::Vector2{0, kHalfFinger}, Platform::Vector2{0, -kHalfFinger}}) {
      const Platform::Vector2 at = centre + d;
      // A finger cannot land off the screen. For a centre at x = 10 the left point is -13.5 and is
      // skipped, while the right one at 33.5 is still checked.
      if (at.x < 0 || at.y < 0 || at.x >= 360 || at.y >= 640) continue;
      EXPECT_TRUE(Hits(button, at)) << d.x << ", " << d.y;
    }
  }
  // A large button needs no extra area.
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->Find("TouchArea"), nullptr);
}

}  // namespace
}  // namespace UiTest
