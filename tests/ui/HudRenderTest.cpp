#include <gtest/gtest.h>

#include "core/Frame.h"
#include "core/Runner.h"
#include "platform/engine/Engine.h"
#include "support/HeadlessEngine.h"
#include "ui/UIController.h"

namespace UiTest {
namespace {

using namespace Tessel;
namespace Eng = Platform::Engine;

// The display drawn by the real renderer, headless: what the cover dims and what stays bright.
class HudRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = TestSupport::HeadlessEngine(270, 480);
    ASSERT_TRUE(engine);
    GameCore::Runner::InitRunner();
    engine->RegisterScene("Hud", [this](Eng::Engine& e, Eng::Scene& scene) {
      Platform::PixelImage red(100, 100);
      for (int i = 0; i < 100 * 100; ++i) {
        red.rgba[static_cast<std::size_t>(i) * 4] = 255;
        red.rgba[static_cast<std::size_t>(i) * 4 + 3] = 255;
      }
      auto sprite = Eng::MakeSprite(red);
      for (int i = 0; i < 2; ++i) {
        Eng::Node* n = e.CreateNode("Tile" + std::to_string(i));
        n->SetLocalPosition({i == 0 ? -2.f : 2.f, 0, 0});
        tiles[i] = n->AddComponent<Eng::SpriteRenderer>();
        tiles[i]->sprite = sprite;
      }
      ui = BuildHud(scene, HudArt{});
    });
    engine->LoadSceneNow("Hud");
    engine->Step(kDt);
  }
  void TearDown() override { engine.reset(); }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt) engine->Step(kDt);
  }
  // Red channel of the screen pixel at a world point.
  int RedAt(Platform::Vector3 world) {
    auto img = engine->ReadPixels();
    auto p = engine->MainCamera().WorldToScreen({world.x, world.y});
    return img.At(static_cast<int>(p.x), static_cast<int>(p.y))[0];
  }
  int LumaAt(Eng::Node* uiNode) {
    auto img = engine->ReadPixels();
    auto p = engine->MainCamera().WorldToScreen({uiNode->Position().x, uiNode->Position().y});
    auto* px = img.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return px[0] + px[1] + px[2];
  }

  static constexpr float kDt = 1.f / 30;
  std::unique_ptr<Eng::Engine> engine;
  Eng::SpriteRenderer* tiles[2] = {};
  UIController* ui = nullptr;
};

TEST_F(HudRenderTest, CoverDimsTheBoardButNotWhatIsLiftedAboveIt) {
  int before = RedAt(tiles[0]->GetNode()->Position());
  int cellBefore = LumaAt(ui->powerupRocket->GetNode());
  ASSERT_GT(before, 240);

  // Neither tile was given an order before, so this alone is what separates the lifted tile from
  // the dimmed one.
  tiles[1]->sortingOrder = 1;
  ui->powerupRocket->SetSelected(true);
  ui->ShowCover(0.2f);
  Run(0.3f);
  int dimmed = RedAt(tiles[0]->GetNode()->Position());
  // A black cover at half opacity halves the red channel: 255 becomes about 127, give or take 12.
  EXPECT_NEAR(dimmed, before / 2, 12);
  EXPECT_GT(RedAt(tiles[1]->GetNode()->Position()), 240);
  // The selected powerup button stays bright, the others darken.
  EXPECT_NEAR(LumaAt(ui->powerupRocket->GetNode()), cellBefore, 6);
  // The rocket's earlier reading serves as the bomb's baseline too. Half opacity should give about
  // 0.5 of it, so 0.6 leaves room for differences between the two buttons.
  EXPECT_LT(LumaAt(ui->powerupBomb->GetNode()), cellBefore * 0.6);
}

}  // namespace
}  // namespace UiTest
