#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "StagePresentationFixture.h"
#include "platform/fs/BackgroundWriter.h"
#include "ui/PresentationSignals.h"

namespace SceneTest {
namespace {

// A tap during the stage intro, the stage-clear badge or the bonus count ends that wait at once.
class SkipTest : public StagePresentationFixture {
 protected:
  struct EndState {
    std::string score, stage, target, bonus;
    bool badgeShown = false, bonusShown = false, remainingShown = false, introShown = false;
    float badgeScale = 0;
    int bursts = 0, falls = 0, cleared = 0, completed = 0, shownViews = 0, misplacedViews = 0;
    int matchScore = 0, matchStage = 0;
    bool lockTouch = true;

    bool operator==(const EndState&) const = default;
  };

  template <typename S>
  void Count(int* counter) {
    listening.emplace_back(GameCore::SignalHandler<S>([counter](const S&) { ++*counter; }), false);
  }

  void SetUp() override {
    StagePresentationFixture::SetUp();
    Count<DestroyTileSignal>(&bursts);
    Count<TileFallSignal>(&falls);
    Count<StageClearSignal>(&cleared);
    Count<NewStageCompletedSignal>(&completed);
  }

  int bursts = 0, falls = 0, cleared = 0, completed = 0;

  // Plays until the queue is idle; a tapping player touches an empty cell every frame. Returns
  // the seconds it took.
  float PlayOut(MainGameController* c, bool tapping) {
    float t = 0;
    for (; t < 30 && c->SharedData()->animController->IsPlaying(); t += kDt) {
      if (tapping) TouchCell(c, 6, 6);
      engine->Step(kDt);
    }
    // Whatever still runs outside the queue (the running score) ends as well.
    Run(3.5f);
    return t;
  }

  // Reaches the target with five tiles (the badge), then clears the board with the last two (the
  // bonus of an empty board and the next stage's intro).
  EndState PlayStageEnd(bool tapping, float* seconds) {
    EndState s;
    // Each play starts a new match, not the one the last play saved.
    Platform::BackgroundWriter::Shared().Flush();
    std::filesystem::remove(dir / SaveGameFormat::kFileName);
    auto* c = StartOn({"0000011"});
    bursts = falls = cleared = completed = 0;
    TouchCell(c, 0, 0);
    *seconds = PlayOut(c, tapping);
    EXPECT_EQ(Match(c).score, 125) << "a skipping tap popped tiles";
    TouchCell(c, 0, 0);
    *seconds += PlayOut(c, tapping);

    UIController& ui = Ui(c);
    s.score = ui.textScore->GetText();
    s.stage = ui.textStage->GetText();
    s.target = ui.textTarget->GetText();
    s.bonus = ui.textBonusScore->GetText();
    s.badgeShown = Shown(ui.imgStageClear);
    s.badgeScale = ui.imgStageClear->GetNode()->LocalScale().x;
    s.bonusShown = Shown(ui.textBonusScore);
    s.remainingShown = Shown(ui.textBonusRemainingTile);
    s.introShown = Shown(ui.textIntroStage) || Shown(ui.textIntroTarget);
    const VisualHelper& helper = *c->SharedData()->visualHelper;
    for (int col = 0; col < MainGameData::kBoardWidth; ++col)
      for (int row = 0; row < MainGameData::kBoardHeight; ++row) {
        TileRenderer* view = c->SharedData()->ViewOf(Match(c).tiles[col][row]);
        if (!view) continue;
        const auto at = view->GetNode()->Position(), cell = helper.BoardPos(col, row, 0);
        if (std::abs(at.x - cell.x) > 1e-3f || std::abs(at.y - cell.y) > 1e-3f || !Shown(view))
          ++s.misplacedViews;
      }
    for (TileRenderer* view : c->SharedData()->tileRenderers) s.shownViews += Shown(view);
    s.matchScore = Match(c).score;
    s.matchStage = Match(c).stage;
    s.lockTouch = c->SharedData()->lockTouch;
    s.bursts = bursts;
    s.falls = falls;
    s.cleared = cleared;
    s.completed = completed;
    return s;
  }
};

TEST_F(SkipTest, TappingThroughTheStageEndEndsWhereWatchingItEnds) {
  float watched = 0, skipped = 0;
  const EndState full = PlayStageEnd(false, &watched);
  const EndState fast = PlayStageEnd(true, &skipped);
  EXPECT_TRUE(full == fast);
  EXPECT_EQ(fast.score, "2145");
  EXPECT_EQ(fast.stage, "2");
  EXPECT_EQ(fast.falls, 10);
  EXPECT_EQ(fast.cleared, 1);
  EXPECT_EQ(fast.completed, 1);
  EXPECT_EQ(fast.misplacedViews, 0);
  EXPECT_EQ(fast.shownViews, 100);
  EXPECT_FALSE(fast.bonusShown || fast.remainingShown || fast.introShown);
  EXPECT_FALSE(fast.lockTouch);
  // What is left is the bursts and falls, which a tap does not skip.
  EXPECT_LT(skipped, watched / 3) << watched << " s watched, " << skipped << " s skipped";
}

TEST_F(SkipTest, ATapSkipsOnlyTheWaitThatPlaysAndTheBurstsNotAtAll) {
  auto* c = StartOn({"0000011"});
  auto& anim = *c->SharedData()->animController;
  TouchCell(c, 0, 0);
  // The burst of five: taps are ignored and nothing is skipped.
  Run(0.1f);
  EXPECT_FALSE(anim.CompleteSkippable());
  // Burst and slide are over once the running score reaches the target; then the badge's entrance
  // plays: one tap takes it to its resting place.
  for (int frame = 0; frame < 60 * 4 && Ui(c).imgStageClear->GetNode()->LocalScale().x == 0; ++frame)
    engine->Step(kDt);
  ASSERT_TRUE(Shown(Ui(c).imgStageClear));
  ASSERT_GT(Ui(c).imgStageClear->GetNode()->LocalScale().x, 0);
  TouchCell(c, 6, 6);
  EXPECT_NEAR(Ui(c).imgStageClear->GetNode()->LocalScale().x, StageClearEventHandler::kRestScale, 1e-4);
  EXPECT_EQ(Match(c).score, 125);
  Settle(c);
  EXPECT_FALSE(anim.CompleteSkippable()) << "an idle board has nothing to skip";
}

}  // namespace
}  // namespace SceneTest
