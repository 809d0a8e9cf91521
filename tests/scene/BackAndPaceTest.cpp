#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "StagePresentationFixture.h"
#include "menus/MainMenuController.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/prefs/PreferenceStore.h"
#include "scene/BoardEventHandlers.h"
#include "ui/ChangeTileColorUI.h"
#include "ui/QuestionPopupUI.h"
#include "ui/QuickPlay.h"
#include "ui/SettingPopupUI.h"
#include "ui/TutorialTipPopupUI.h"

namespace SceneTest {
namespace {

// What the back button does in the game scene and the main menu, the skip hint, and the pace of
// quick play.
class BackAndPaceTest : public StagePresentationFixture {
 protected:
  void SetUp() override {
    StagePresentationFixture::SetUp();
    Platform::Preferences::Reset();
  }
  void TearDown() override {
    Platform::Preferences::Reset();
    StagePresentationFixture::TearDown();
  }

  void Back() {
    engine->InjectKey("Escape");
    engine->Step(kDt);
    engine->Step(kDt);
  }
  std::string SceneName() { return engine->ActiveScene().Name(); }
  bool SkipShown(MainGameController* c) { return Ui(c).tapToSkip->ActiveInHierarchy(); }

  // Seconds until the touch lock lets go, stepping frame by frame; taps on `tap` every frame when set.
  float LockedFor(MainGameController* c, std::optional<TilePos> tap = std::nullopt) {
    float t = 0;
    for (; t < 20 && c->SharedData()->lockTouch; t += kDt) {
      if (tap) TouchCell(c, tap->col, tap->row);
      engine->Step(kDt);
    }
    return t;
  }
};

TEST_F(BackAndPaceTest, BackDisarmsAPowerupAndClosesTheColourChooserBeforeItLeaves) {
  for (PowerupType type : {PowerupType::Bomb, PowerupType::ChangeColor}) {
    SCOPED_TRACE(static_cast<int>(type));
    User().powerupUnlocked[type] = true;
    auto* c = StartOn({"0123", "1230", "2301"});
    c->SelectPowerup(type);
    ASSERT_EQ(c->SharedData()->selectingPowerup, type);
    if (type == PowerupType::ChangeColor) {
      TouchCell(c, 0, 0);
      ASSERT_TRUE(Ui(c).changeTileColorUI->IsShowing());
    }
    Back();
    EXPECT_EQ(SceneName(), GameScenes::kMainGame);
    EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::None);
    Run(0.6f);
    EXPECT_FALSE(Ui(c).changeTileColorUI->IsShowing());
    EXPECT_FALSE(Shown(Ui(c).imgCover));
    Back();
    EXPECT_EQ(SceneName(), GameScenes::kMainMenu) << "nothing left to cancel";
  }
}

TEST_F(BackAndPaceTest, BackOnTheMainMenuAsksBeforeQuitting) {
  User().receiveWelcomeGift = true;  // no gift popup opening meanwhile
  User().Save(true);
  engine->LoadSceneNow(GameScenes::kMainMenu);
  engine->Step(kDt);
  Eng::Node* canvas = engine->ActiveScene().Find("MainMenuCanvas");
  ASSERT_NE(canvas, nullptr);
  auto* menu = canvas->GetComponent<MainMenuController>();
  ASSERT_NE(menu, nullptr);
  Back();
  QuestionPopupUI* question = menu->GetParts().questionPopupUI.IfBuilt();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->IsOpen());
  EXPECT_FALSE(engine->QuitRequested());
  Back();  // back answers "no"
  EXPECT_FALSE(question->IsOpen());
  EXPECT_FALSE(engine->QuitRequested());
  Run(0.6f);
  Back();
  ASSERT_TRUE(question->IsOpen());
  question->GetParts().buttonYes->onClick.Invoke();
  EXPECT_TRUE(engine->QuitRequested());
}

// The badge plays over a board at rest: a tap on a tile both skips it and pops the group. The hint
// shows only while something can be skipped.
TEST_F(BackAndPaceTest, ATapThatSkipsTheBadgeIsAlsoTheMoveItAimedAt) {
  auto* c = StartOn({"22", "0000011"});
  EXPECT_FALSE(SkipShown(c));
  TouchCell(c, 0, 0);  // five: the target of the first stage; the 2s fall onto row 0
  auto& anim = *c->SharedData()->animController;
  for (float t = 0; t < 3 && !anim.IsSkippablePlaying(); t += kDt) engine->Step(kDt);
  Run(0.1f);
  ASSERT_TRUE(c->SharedData()->animController->IsSkippablePlaying());
  EXPECT_TRUE(SkipShown(c)) << "the badge's entrance says a tap skips it";
  const int score = Match(c).score;
  TouchCell(c, 0, 0);  // the pair of 2s, resting in view
  EXPECT_EQ(Match(c).score, score + 20) << "the skipping tap was lost";
  EXPECT_NEAR(Ui(c).imgStageClear->GetNode()->LocalScale().x, StageClearEventHandler::kRestScale, 1e-4);
  Settle(c);
  EXPECT_FALSE(SkipShown(c));
}

// A tap during the fall of a new board only skips: the player has not seen where the tiles land.
TEST_F(BackAndPaceTest, ATapThatSkipsAFallingBoardIsNotAMove) {
  auto* c = OpenMatch();
  auto& anim = *c->SharedData()->animController;
  for (float t = 0; t < 1 && !anim.IsSkippablePlaying(); t += kDt) engine->Step(kDt);
  ASSERT_TRUE(anim.IsSkippablePlaying());
  EXPECT_TRUE(SkipShown(c));
  const int version = Match(c).Version();
  TouchCell(c, 0, 0);
  EXPECT_EQ(Match(c).Version(), version);
  EXPECT_FALSE(SkipShown(c));
}

TEST_F(BackAndPaceTest, AResumedMatchDropsItsBoardInWithoutTheStageAnnouncement) {
  auto* c = StartOn({"0011"});
  Settle(c);
  Platform::BackgroundWriter::Shared().Flush();
  ASSERT_TRUE(std::filesystem::exists(dir / SaveGameFormat::kFileName));
  engine->LoadSceneNow(GameScenes::kMainMenu);
  engine->Step(kDt);
  c = OpenMatch();
  EXPECT_FALSE(Shown(Ui(c).textIntroStage));
  const float seconds = LockedFor(c);
  EXPECT_LT(seconds, 2.f) << "the three-second announcement played again";
}

// Quick play: a group of 20 bursts within 0.6 s and the stage-end waits take half as long, yet no
// tap acts while the board moves.
TEST_F(BackAndPaceTest, QuickPlayShortensTheBurstsAndTheStageEndButKeepsTheTouchLock) {
  auto timeBurst = [&](bool quick) {
    QuickPlay::SetEnabled(quick);
    auto* c = StartOn({"0000000000", "0000000000", "1122121212"});
    Match(c).isStageClear = true;  // no badge: only the burst and the fall
    const int version = Match(c).Version();
    TouchCell(c, 0, 1);
    EXPECT_EQ(Match(c).Version(), version + 1);
    // A tap on the pair of 1s every frame while the board moves does nothing.
    const float locked = LockedFor(c, TilePos(0, 0));
    EXPECT_EQ(Match(c).Version(), version + 1) << "a tap acted while the board moved";
    return locked;
  };
  const float normal = timeBurst(false);
  const float quick = timeBurst(true);
  EXPECT_GT(normal, 2.f);
  EXPECT_LT(quick, QuickPlay::kMaxBurstSeconds + 0.5f) << normal;

  auto timeStageEnd = [&](bool quick) {
    QuickPlay::SetEnabled(quick);
    auto* c = StartOn({"0000011"});
    TouchCell(c, 0, 0);
    LockedFor(c);         // burst and badge
    TouchCell(c, 0, 0);   // the last pair: the board is cleared
    return LockedFor(c);  // bonus count and the next board's intro
  };
  const float stageEnd = timeStageEnd(false), quickStageEnd = timeStageEnd(true);
  EXPECT_LT(quickStageEnd, stageEnd - 1.5f) << stageEnd << " s, quick " << quickStageEnd << " s";
}

TEST_F(BackAndPaceTest, TheQuickPlaySwitchIsKeptInThePreferenceStore) {
  auto* c = StartOn({"0011"});
  SettingPopupUI* settings = Ui(c).settingPopupUI;
  settings->Show();
  const auto& parts = settings->GetParts();
  ASSERT_NE(parts.buttonQuickPlay, nullptr);
  EXPECT_EQ(parts.btnQuickPlay->sprite, parts.sprMusicOff) << "off for a new player";
  parts.buttonQuickPlay->onClick.Invoke();
  EXPECT_EQ(parts.btnQuickPlay->sprite, parts.sprMusicOn);
  Platform::Preferences::Reset();  // the next launch opens the store again
  EXPECT_TRUE(QuickPlay::Enabled());
  Platform::SqlitePreferenceStore store(dir / Platform::SqlitePreferenceStore::kFileName);
  EXPECT_EQ(store.GetInt(QuickPlay::kPreferenceKey), 1);
}

}  // namespace
}  // namespace SceneTest
