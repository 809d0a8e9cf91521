#include <string>
#include <vector>

#include "StagePresentationFixture.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "support/LogCapture.h"
#include "ui/ArtSprites.h"
#include "ui/PresentationSignals.h"
#include "ui/RatePopupUI.h"
#include "ui/SettingPopupUI.h"
#include "ui/ThemeCellUI.h"
#include "ui/ThemePopupUI.h"

namespace SceneTest {
namespace {

class SettingsInGameTest : public StagePresentationFixture {
 protected:
  void SetUp() override {
    StagePresentationFixture::SetUp();
    listening.emplace_back(GameCore::SignalHandler<NewStageCompletedSignal>(
                               [this](const NewStageCompletedSignal&) { ++completed; }),
                           false);
  }
  void EnableRating(bool enable) {
    RateConfig* config = system->Get<RateConfig>();
    config->enable = enable;
    config->minStage = 1;
    config->minTimeToShow = 0;
  }
  RatePopupUI* Prompt(MainGameController* c) {
    Eng::Node* prompt = Ui(c).popupRoot->Find("RatePopup");
    return prompt ? prompt->GetComponent<RatePopupUI>() : nullptr;
  }
  int completed = 0;
};

// The next stage, 1, unlocks the change-colour powerup unless the player has it already; its popup
// and tutorial come first, and the prompt waits for a later stage.
TEST_F(SettingsInGameTest, TheRatingPromptTakesThePlaceOfTheStagesFollowUpWhenDue) {
  struct Case {
    bool enable, unlocks, prompt;
  };
  for (const Case& k : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "enabled " << k.enable << ", unlocks " << k.unlocks);
    // SetUp runs once for all three cases, so each resets what the one before left behind; the
    // second ends with the status WaiveOnThisVersion.
    completed = 0;
    system->Get<RateData>()->status = RateStatus::NotShowYet;
    EnableRating(k.enable);
    User().powerupUnlocked[PowerupType::ChangeColor] = !k.unlocks;
    TestSupport::LogCapture log;
    auto* c = StartOn({"00000"});
    EXPECT_EQ(Prompt(c), nullptr);
    const int stage = Match(c).stage;
    TouchCell(c, 0, 0);  // the stage's target and nothing left: on to the next
    ASSERT_EQ(Match(c).stage, stage + 1);
    EXPECT_EQ(system->Get<RateData>()->playedState, stage + 1);
    Settle(c, 20);
    Run(0.6f);
    EXPECT_EQ(Prompt(c) != nullptr, k.prompt);
    EXPECT_EQ(completed, k.prompt ? 0 : 1) << "no stage interstitial with the prompt";
    // The log tells only whether the rating conditions were met. In the third case it reports
    // success although the unlock popup takes the prompt's place.
    EXPECT_TRUE(log.Contains(k.enable ? "[Rate] Success!" : "[Rate] Failed: Not enabled"));
    if (k.prompt) {
      Prompt(c)->OnLater();
      Run(0.6f);
      EXPECT_EQ(Prompt(c), nullptr);
      EXPECT_EQ(system->Get<RateData>()->status, RateStatus::WaiveOnThisVersion);
    }
  }
}

TEST_F(SettingsInGameTest, AThemeChosenMidMatchRedrawsTheBoardAndTheTapModeTakesEffect) {
  auto* c = StartOn({"0011"});
  UIController& ui = Ui(c);
  ui.OnMainMenuPressed();
  SettingPopupUI* settings = ui.settingPopupUI;
  ASSERT_TRUE(settings);
  settings->OnThemesPressed();
  ThemePopupUI* themes = settings->GetThemePopupUI();
  ASSERT_TRUE(themes);
  // One cell per configured theme, in the same order, so cell 1 and themeConfigs[1] below are the
  // same theme.
  ASSERT_EQ(themes->CellUIs().size(), Assets().tiles->themeConfigs.size());
  themes->CellUIs()[1]->button->onClick.Invoke();
  Settle(c);
  Run(0.1f);
  const TileRef one = Match(c).tiles[0][0];
  // The expected picture depends on the theme, the tile's type and the sprite index the match
  // holds for that type. Comparing pixels shows that the board was really redrawn.
  const auto& colour = Assets().tiles->themeConfigs[1].spriteConfigs[one->typeId];
  EXPECT_EQ(View(c, one->id)->_sprRenderer->sprite->texture->Image().rgba,
            colour.GetSprite(Match(c).sprIndice[one->typeId]).pixels->rgba);

  // Two taps from now on: the first only highlights the group.
  ASSERT_TRUE(User().isSingleTap);
  settings->OnTapPressed();
  EXPECT_FALSE(User().isSingleTap);
  themes->Close();
  settings->OnClosePressed();
  Run(0.6f);
  const int score = Match(c).score;
  TouchCell(c, 0, 0);
  Settle(c);
  EXPECT_EQ(Match(c).score, score);
  // The first tap selects the pair of equal tiles and leaves the score alone; the second removes
  // it for 20 points.
  EXPECT_EQ(Match(c).selectingTiles.size(), 2u);
  TouchCell(c, 0, 0);
  Settle(c);
  EXPECT_EQ(Match(c).score, score + 20);
}

}  // namespace
}  // namespace SceneTest
