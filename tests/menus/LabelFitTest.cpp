#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "menus/MainMenuController.h"
#include "menus/MainMenuScene.h"
#include "menus/RecordPopupUI.h"
#include "menus/SpinItems.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Space.h"
#include "platform/fs/DataFolder.h"
#include "platform/random/Random.h"
#include "platform/tween/Tween.h"
#include "services/PlayerData.h"
#include "support/HeadlessEngine.h"
#include "support/Records.h"
#include "support/TempDir.h"
#include "ui/LevelUpRewardPopups.h"
#include "ui/RewardPopupsLayout.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/UiLayout.h"

namespace MenuTest {
namespace {

using namespace Tessel;
namespace Eng = Platform::Engine;
using Platform::Vector2;

struct Box {
  float x0, y0, x1, y1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A rectangle of a node's local space on the canvas (the popups have finished growing: no rotation).
Box OnCanvas(const Eng::Node& n, Vector2 min, Vector2 max) {
  const auto m = n.WorldMatrix();
  const Vector2 a = m.Apply(min), b = m.Apply(max);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Where the label's text is drawn, as the renderer places it in its rectangle.
Box TextBox(const Eng::Node& n, const Eng::Text& t, float raster) {
  Vector2 rmin, rmax;
  n.LocalRect(rmin, rmax);
  const Vector2 block{t.layout.size.x / raster, t.layout.size.y / raster};
  const int col = static_cast<int>(t.align) % 3, row = static_cast<int>(t.align) / 3;
  const float left = col == 0 ? rmin.x : col == 1 ? (rmin.x + rmax.x - block.x) / 2 : rmax.x - block.x;
  const float top = row == 0 ? rmax.y : row == 1 ? (rmin.y + rmax.y + block.y) / 2 : rmin.y + block.y;
  return OnCanvas(n, {left, top - block.y}, {left + block.x, top});
}

// The menu and its popups drawn headless at the sizes we support, with the longest texts a player
// meets there: every label stays inside its rectangle and out from under the buttons beside it.
class LabelFitTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  static constexpr float kDt = 1.f / 30;

  void SetUp() override {
    Platform::DataFolder::Set(dir.Path());
    system = TestSupport::LoadedRecords(dir.Path());
    InstallPlayerData(system);
    UserData& user = *system->Get<UserData>();
    user.receiveWelcomeGift = true;
    user.coin = 9999999;
    user.highscore = 9999999;
    user.maxStage = 5;
    user.matchRecords = {{98, 9999999, false}, {9, 1234567, false}, {3, 4500, false}};
    levels = std::make_shared<LevelConfig>(
        LevelConfig::Load(TestSupport::SourceDir() / "assets" / "config" / "level_config.json"));
    GameCore::Locator<LevelConfig>::Set(levels);

    engine = TestSupport::HeadlessEngine(GetParam().first, GetParam().second);
    ASSERT_TRUE(engine);
    GameCore::Runner::InitRunner();
    engine->RegisterScene("MainMenu", [this](Eng::Engine&, Eng::Scene& scene) {
      menu = MainMenuScene::Build(
          scene, art, levels, [](const std::string&) {},
          SpinItems::Load(TestSupport::SourceDir() / "assets" / "config" / SpinItems::kFile),
          std::make_shared<Platform::SeededRandom>(1));
      UiLayout l(scene, art, kPopupLook);
      gift = RewardPopupsLayout::BuildLevelUpReward(l, l.RootCanvas("GiftCanvas"), nullptr, levels,
                                                    std::make_shared<Platform::SeededRandom>(1));
    });
    engine->LoadSceneNow("MainMenu");
    Run(0.1f);
  }
  void TearDown() override {
    engine.reset();
    Platform::Tweening::Tweens::KillAll();
    InstallPlayerData(nullptr);
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt) engine->Step(kDt);
  }

  // Checks every label shown; returns their texts.
  std::vector<std::string> CheckShownLabels() {
    const float raster = Eng::Space::Get().canvasScale;
    std::vector<std::string> seen;
    engine->ActiveScene().Root().Visit(
        [&](Eng::Node& n) {
          auto* t = n.GetComponent<Eng::Text>();
          if (!t || t->GetText().empty() || !n.IsRect() || !n.GetComponent<Eng::Text>()->Enabled()) return;
          Vector2 rmin, rmax;
          n.LocalRect(rmin, rmax);
          if (rmax.x - rmin.x <= 0) return;
          seen.push_back(t->GetText());
          SCOPED_TRACE(n.Name() + " \"" + t->GetText() + "\"");
          const Box text = TextBox(n, *t, raster), rect = OnCanvas(n, rmin, rmax);
          EXPECT_LE(text.x1 - text.x0, rect.x1 - rect.x0 + 0.5f);
          if (!n.Parent()) return;
          for (std::size_t i = 0; i < n.Parent()->ChildCount(); ++i) {
            Eng::Node& other = *n.Parent()->Child(i);
            if (&other == &n || !other.ActiveInHierarchy() || !other.GetComponent<Eng::Button>()) continue;
            Vector2 bmin, bmax;
            other.LocalRect(bmin, bmax);
            EXPECT_FALSE(text.Overlaps(OnCanvas(other, bmin, bmax))) << "runs under " << other.Name();
          }
        },
        true);
    return seen;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  TestSupport::TempDir dir;
  std::shared_ptr<DataSystem> system;
  std::shared_ptr<LevelConfig> levels;
  std::unique_ptr<Eng::Engine> engine;
  HudArt art;
  MainMenuController* menu = nullptr;
  LevelUpRewardPopupUI* gift = nullptr;
};

TEST_P(LabelFitTest, LongTextsFitTheirPlaces) {
  {
    SCOPED_TRACE("menu");
    const auto texts = CheckShownLabels();
    EXPECT_TRUE(Has(texts, "Open your chest!"));
    EXPECT_TRUE(Has(texts, "9999999"));
  }
  {
    SCOPED_TRACE("records");
    menu->OnMyRecordPressed();
    Run(0.7f);
    const auto texts = CheckShownLabels();
    EXPECT_TRUE(Has(texts, "9,999,999"));
    EXPECT_TRUE(Has(texts, "STAGE 99"));
    menu->GetParts().recordPopupUI->Hide();
    Run(0.7f);
  }
  {
    SCOPED_TRACE("stage chest");
    menu->OnChestPressed();
    Run(1.2f);
    menu->GetParts().stageRewardPopupUI->OnOpenPressed();
    Run(2.5f);
    EXPECT_TRUE(Has(CheckShownLabels(), "Claim"));
    menu->GetParts().stageRewardPopupUI->Hide();
    Run(0.7f);
  }
  {
    SCOPED_TRACE("random gift");
    gift->Show();
    Run(0.7f);
    EXPECT_TRUE(Has(CheckShownLabels(), "AD x2"));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LabelFitTest,
                         ::testing::Values(std::pair{360, 640}, std::pair{1080, 1920}, std::pair{1080, 2340},
                                           std::pair{1440, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace MenuTest
