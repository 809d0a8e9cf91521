#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "StagePresentationFixture.h"
#include "platform/fs/BackgroundWriter.h"
#include "rules/GameSignals.h"
#include "scene/SceneEvents.h"
#include "ui/LosePopupUI.h"
#include "ui/PresentationSignals.h"
#include "ui/QuestionPopupUI.h"

namespace SceneTest {
namespace {

class StagePresentationTest : public StagePresentationFixture {
 protected:
  template <typename S>
  void Count(int* counter) {
    listening.emplace_back(GameCore::SignalHandler<S>([counter](const S&) { ++*counter; }), false);
  }
  const std::string& Label(Eng::Text* t) { return t->GetText(); }
};

// The bonus is 2000 - 20 * n * n for n tiles left: three give 2000 - 180 = 1820 and ten give 0.
// Tiles beyond the tenth get no step of their own and go to rest, so twelve tiles make ten steps
// and leave two.
TEST(BonusStepsTest, OneStepPerTileUntilTheBonusIsUsedUp) {
  auto tiles = [](int n) {
    std::vector<TileRef> list;
    for (int i = 0; i < n; ++i) {
      auto t = std::make_shared<Tile>(i, i % 5);
      // Three tiles come in as (0, 0), (0, 1), (1, 0), column before row, while the steps must
      // come out as (0, 1), (0, 0), (1, 0). A result left in input order therefore fails the order
      // check below.
      t->pos = {i / 2, i % 2};  // column by column, bottom to top
      list.push_back(t);
    }
    return list;
  };
  struct Case {
    int remaining;
    std::size_t steps, rest;
    int lastBonus;
  };
  const Case cases[] = {{1, 1, 0, 1980}, {3, 3, 0, 1820}, {9, 9, 0, 380}, {10, 10, 0, 0}, {12, 10, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    std::vector<TileRef> rest;
    auto steps = CalculateBonusScoreEventHandler::Steps(tiles(c.remaining), rest);
    // Has to end the test on a mismatch, since back() on an empty vector is undefined.
    ASSERT_EQ(steps.size(), c.steps);
    EXPECT_EQ(rest.size(), c.rest);
    EXPECT_EQ(steps.back().bonus, c.lastBonus);
    // Ties the table to the formula: nine tiles give 2000 - 20 * 81 = 380.
    EXPECT_EQ(steps.back().bonus,
              std::max(0, 2000 - 20 * std::min(c.remaining, 10) * std::min(c.remaining, 10)));
    // Highest row first, equal rows by column.
    for (std::size_t i = 1; i < steps.size(); ++i) {
      const Tile& a = *steps[i - 1].tile;
      const Tile& b = *steps[i].tile;
      EXPECT_TRUE(a.pos.row > b.pos.row || (a.pos.row == b.pos.row && a.pos.col < b.pos.col));
    }
  }
  // No tiles means no steps and so no last bonus, which is why this case cannot sit in the table
  // above.
  std::vector<TileRef> rest;
  EXPECT_TRUE(CalculateBonusScoreEventHandler::Steps({}, rest).empty());
}

// The events go straight to the hub, so the match's own score plays no part. The ranges 0 to 300
// and 1000 to 2000 do not overlap, which makes a write by the replaced count visible as a label
// under 1000.
TEST_F(StagePresentationTest, ScoreCountsUpAndASecondCountTakesOverWhereTheFirstStopped) {
  auto* c = StartOn({"0011"});
  Eng::Text* score = Ui(c).textScore;
  c->Hub()->AddEvent(UpdateScoreEvent(0, 300, true));
  Run(1);
  // The count is still under way here, so only its bounds are checked and no exact figure.
  const int partway = std::stoi(Label(score));
  EXPECT_GT(partway, 0);
  EXPECT_LT(partway, 300);
  c->Hub()->AddEvent(UpdateScoreEvent(1000, 2000, true));
  Run(0.1f);
  EXPECT_GE(std::stoi(Label(score)), 1000);
  Run(3);
  EXPECT_EQ(Label(score), "2000");

  // Without animation the label is set at once, and a running count no longer overwrites it.
  c->Hub()->AddEvent(UpdateScoreEvent(0, 500, true));
  Run(0.5f);
  c->Hub()->AddEvent(UpdateScoreEvent(0, 77, false));
  EXPECT_EQ(Label(score), "77");
  // Long enough for the count to 500 to have reached its end, had it still been running.
  Run(3);
  EXPECT_EQ(Label(score), "77");
}

// The running score ends on its total at the count's end, and its last tenth takes well under the
// second the default ease spends on it.
TEST(ScoreCountTest, EndsOnTheTotalWithoutACrawl) {
  using H = UpdateScoreEventHandler;
  EXPECT_EQ(H::CountedScore(100, 505, 0), 100);
  EXPECT_EQ(H::CountedScore(100, 505, 1), 505);
  int previous = 100;
  float lastTenthFrom = 1;
  for (int step = 1; step <= 300; ++step) {
    const float t = static_cast<float>(step) / 300;
    const int shown = H::CountedScore(100, 505, t);
    EXPECT_GE(shown, previous) << t;
    previous = shown;
    // Integer arithmetic puts the mark at 100 + 3645 / 10 = 464. The last sample still below it is
    // where the final tenth begins, and the check after the loop turns the remaining fraction into
    // seconds.
    if (shown < 100 + 405 * 9 / 10) lastTenthFrom = t;
  }
  EXPECT_LT((1 - lastTenthFrom) * H::kCountSeconds, 0.7f);
  // Off the mark almost as quickly as the default ease: a fifth of the way in, a third is counted.
  EXPECT_GT(H::CountedScore(0, 1000, 0.2f), 330);
}

// The points are 5 * n * n, so 4 tiles give 80 and 13 give 845. The totals 1 and 0 each follow a
// real group, so their empty text has to overwrite what the label held.
TEST_F(StagePresentationTest, GroupDescriptionAnnouncesTheGroupsPoints) {
  auto* c = StartOn({"0011"});
  const std::pair<int, const char*> cases[] = {
      {4, "4 Cats 80 Points"}, {1, ""}, {13, "13 Cats 845 Points"}, {0, ""}};
  for (auto [total, text] : cases) {
    c->Hub()->AddEvent(UpdateScoreDescriptionEvent(total));
    EXPECT_EQ(Label(Ui(c).textScoreDesc), text);
  }
}

// Gems are not cats: the texts say the theme's own word, and plain tiles where it has none.
TEST_F(StagePresentationTest, TextsNameTheTilesOfTheThemeInUse) {
  auto* c = StartOn({"00112"});
  const struct {
    const char* theme;
    int total, remaining;
    const char *description, *remains;
  } cases[] = {{"gems", 2, 5, "2 Gems 20 Points", "5 GEMS REMAINING"},
               {"contrast", 4, 1, "4 Tiles 80 Points", "1 TILE REMAINING"},
               {"cats", 3, 1, "3 Cats 45 Points", "1 CAT REMAINING"}};
  for (const auto& t : cases) {
    User().currentTileThemeId = t.theme;
    c->Hub()->AddEvent(UpdateScoreDescriptionEvent(t.total));
    EXPECT_EQ(Label(Ui(c).textScoreDesc), t.description);
    std::vector<TileRef> left;
    for (int col = 0; col < t.remaining; ++col) left.push_back(Match(c).tiles[col][0]);
    c->Hub()->AddEvent(CalculateBonusScoreEvent(left, Match(c).score));
    Run(0.1f);
    EXPECT_EQ(Label(Ui(c).textBonusRemainingTile), t.remains) << t.theme;
    Settle(c, 20);
  }
}

// The first tap scores 5 * 25 = 125 and brings the badge. The second adds 20, empties the board
// and earns the whole bonus, so the score ends at 125 + 20 + 2000 = 2145.
TEST_F(StagePresentationTest, ReachingTheTargetShowsTheBadgeThenAnEmptiedBoardCountsTheFullBonus) {
  int cleared = 0, completed = 0, bursts = 0;
  Count<StageClearSignal>(&cleared);
  Count<NewStageCompletedSignal>(&completed);
  auto* c = StartOn({"0000011"});
  Eng::Image* badge = Ui(c).imgStageClear;

  TouchCell(c, 0, 0);  // five tiles: 125 of the 100 wanted
  EXPECT_TRUE(Shown(badge));
  Run(0.2f);
  EXPECT_TRUE(c->SharedData()->lockTouch) << "the badge holds the board";
  Settle(c);
  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(c->SharedData()->lockTouch);
  // The entrance has to end at a fifth of full scale and exactly on stageClearPoint.
  EXPECT_NEAR(badge->GetNode()->LocalScale().x, 0.2f, 1e-3);
  const auto rest = Ui(c).stageClearPoint->Position();
  EXPECT_NEAR(badge->GetNode()->Position().x, rest.x, 1e-3);
  EXPECT_NEAR(badge->GetNode()->Position().y, rest.y, 1e-3);

  // Bound only now, so the first five bursts stay out and the final count of 2 comes from this
  // pair alone.
  Count<DestroyTileSignal>(&bursts);
  TouchCell(c, 0, 0);  // the last two: 145, nothing left
  // The match moves to the next stage within the tap itself, while the badge stays until the
  // presentation has caught up.
  EXPECT_EQ(Match(c).stage, 1);
  Run(0.5f);
  EXPECT_TRUE(Shown(badge)) << "the badge leaves with the new stage";
  // The burst of two plays first; then the bonus count begins.
  Run(0.4f);
  EXPECT_TRUE(Shown(Ui(c).textBonusRemainingTile));
  EXPECT_EQ(Label(Ui(c).textBonusRemainingTile), "0 CATS REMAINING");
  EXPECT_EQ(Label(Ui(c).textBonusScore), "BONUS 2000");
  Settle(c, 20);
  EXPECT_FALSE(Shown(badge));
  EXPECT_EQ(Label(Ui(c).textScore), "2145");
  EXPECT_EQ(Label(Ui(c).textBonusScore), "BONUS 0");
  EXPECT_FALSE(Shown(Ui(c).textBonusScore));
  // The label counts from one, so match stage 1 reads as 2.
  EXPECT_EQ(Label(Ui(c).textStage), "2");
  EXPECT_EQ(Label(Ui(c).textTarget), "300");
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(bursts, 2) << "no bonus steps on an empty board";
  EXPECT_FALSE(c->SharedData()->lockTouch);
}

TEST_F(StagePresentationTest, AStagesLastMoveReachingTheTargetStillShowsTheBadge) {
  auto* c = StartOn({"00000"});  // five tiles: 125 of the 100 wanted, and nothing left
  Eng::Image* badge = Ui(c).imgStageClear;
  TouchCell(c, 0, 0);
  ASSERT_EQ(Match(c).stage, 1);
  // The burst of five, the running score up to the target, then the badge's entrance.
  for (int frame = 0; frame < 60 * 4 && badge->GetNode()->LocalScale().x < 0.4f; ++frame) engine->Step(kDt);
  EXPECT_TRUE(Shown(badge));
  EXPECT_GT(badge->color.a, 0.5f);
  EXPECT_GT(badge->GetNode()->LocalScale().x, 0.4f);
  Settle(c, 20);
  EXPECT_FALSE(Shown(badge)) << "gone with the new stage";
}

// The badge comes when the running score has counted up to the target, never before; the target
// bar fills with the count and is full when the badge shows; the pop's combo caption has made way.
TEST_F(StagePresentationTest, TheBadgeWaitsForTheRunningScoreAndFindsTheTargetBarFull) {
  auto* c = StartOn({"0000011"});  // five tiles: 125 of the 100 wanted
  UIController& ui = Ui(c);
  Eng::Image* badge = ui.imgStageClear;
  ASSERT_EQ(Label(ui.textTarget), "100");
  EXPECT_EQ(ui.targetBar->Progress(), 0);
  TouchCell(c, 0, 0);
  float last = 0;
  bool sawCombo = false, sawBadge = false;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    engine->Step(kDt);
    const int shown = std::stoi(Label(ui.textScore));
    const float bar = ui.targetBar->Progress();
    EXPECT_GE(bar, last) << "the bar only fills";
    last = bar;
    EXPECT_FLOAT_EQ(bar, std::min(1.f, shown / 100.f));
    sawCombo = sawCombo || ui.rootCombo->GetNode()->ActiveSelf();
    if (badge->GetNode()->LocalScale().x > 0) {
      sawBadge = true;
      EXPECT_GE(shown, 100) << "the badge came before the score reached the target";
      EXPECT_EQ(bar, 1);
      EXPECT_FALSE(ui.rootCombo->GetNode()->ActiveSelf()) << "a combo caption over the badge";
    }
  }
  EXPECT_TRUE(sawCombo);
  EXPECT_TRUE(sawBadge);
  Settle(c);
  EXPECT_EQ(Label(ui.textScore), "125");
  EXPECT_NEAR(badge->GetNode()->LocalScale().x, StageClearEventHandler::kRestScale, 1e-3);
  EXPECT_FALSE(c->SharedData()->lockTouch);
}

TEST_F(StagePresentationTest, ANewStagesIntroAlreadyHasTheTopBandNameIt) {
  auto* c = StartOn({"00000"});
  TouchCell(c, 0, 0);  // clears stage 1
  Eng::Node* intro = Ui(c).textIntroStage->GetNode();
  // The intro enters by moving towards smaller x, so the first frame below this waiting position
  // is the start of its entrance.
  const float offScreen = intro->AnchoredPosition().x;
  // Stops on that very frame, or after 1200 frames if the intro does not come; the assert below
  // tells the two apart.
  for (int frame = 0; frame < 60 * 20 && intro->AnchoredPosition().x >= offScreen; ++frame) engine->Step(kDt);
  ASSERT_LT(intro->AnchoredPosition().x, offScreen) << "the intro started";
  EXPECT_EQ(Label(Ui(c).textStage), "2");
  EXPECT_EQ(Label(Ui(c).textTarget), "300");
}

// BEST shows the running score from the moment it passes the best, never ahead of it; the record
// holds the new best from the end of the turn; "NEW BEST!" shows once for the match.
TEST_F(StagePresentationTest, BestFollowsTheRunningScoreOnceItPassesTheBestWithOneNewBestMoment) {
  int newBests = 0;
  Count<NewBestSignal>(&newBests);
  User().highscore = 150;
  auto* c = StartOn({"4", "0012341234"});  // the pair leaves nine: a bonus of 380
  Match(c).stage = 2;                      // whose target of 600 it still misses
  UIController& ui = Ui(c);
  ASSERT_EQ(Label(ui.textHighScore), "150");
  TouchCell(c, 0, 0);
  EXPECT_EQ(User().highscore, 400) << "stored by the turn that passed it";
  bool sawNewBest = false;
  for (int frame = 0; frame < 60 * 20 && !Shown(ui.losePopupUI); ++frame) {
    engine->Step(kDt);
    const int shown = std::stoi(Label(ui.textScore)), best = std::stoi(Label(ui.textHighScore));
    EXPECT_EQ(best, std::max(150, shown)) << "BEST ran ahead of the score or stood still";
    if (Shown(ui.textNewBest)) {
      sawNewBest = true;
      EXPECT_GT(shown, 150);
    }
  }
  ASSERT_TRUE(Shown(ui.losePopupUI));
  EXPECT_TRUE(sawNewBest);
  EXPECT_EQ(Label(ui.textHighScore), "400");
  // Another count past it in the same match: no second moment.
  c->Hub()->AddEvent(UpdateScoreEvent(0, 900, true));
  Run(3.5f);
  EXPECT_EQ(Label(ui.textHighScore), "900");
  Run(0.1f);
  EXPECT_EQ(newBests, 1);
}

// Twelve single tiles are left after the pair: ten bonus steps, the last two together, no bonus.
#define TWELVE_LEFT \
  { "0341234", "0123412" }

TEST_F(StagePresentationTest, TwelveTilesLeftStepTheBonusToZeroAndTheStageIsLost) {
  int bursts = 0, gameOver = 0, highScores = 0;
  Count<GameOverSignal>(&gameOver);
  Count<HighScoreUpdatedSignal>(&highScores);
  auto* c = StartOn(TWELVE_LEFT);
  Settle(c);
  Count<DestroyTileSignal>(&bursts);
  TouchCell(c, 0, 0);
  EXPECT_EQ(Match(c).GameState(), GameCore::GameState::Ended);
  EXPECT_EQ(User().highscore, 20);
  Settle(c, 20);
  EXPECT_EQ(bursts, 2 + 12);
  EXPECT_EQ(Label(Ui(c).textBonusScore), "BONUS 0");
  EXPECT_EQ(Label(Ui(c).textScore), "20") << "without a bonus the score label is left alone";
  EXPECT_EQ(gameOver, 1);
  EXPECT_GE(highScores, 1);

  LosePopupUI* lose = Ui(c).losePopupUI;
  EXPECT_TRUE(Shown(lose));
  EXPECT_TRUE(Shown(Ui(c).imgCover));
  EXPECT_EQ(Label(lose->GetParts().textScores[0]), "20");
  EXPECT_EQ(Label(lose->GetParts().textTarget[0]), "100");
  ASSERT_TRUE(Shown(lose->GetParts().buttonContinueFree));

  // The free continue: the stage again on a new board, from the score it started with.
  lose->GetParts().buttonContinueFree->onClick.Invoke();
  EXPECT_EQ(Label(Ui(c).textScore), "0");
  EXPECT_EQ(Match(c).GameState(), GameCore::GameState::Playing);
  EXPECT_EQ(Match(c).stage, 0);
  EXPECT_EQ(Match(c).score, 0);
  EXPECT_TRUE(User().useFreeContinue);
  Settle(c, 20);
  Run(0.6f);
  EXPECT_FALSE(Shown(lose));
  EXPECT_FALSE(Shown(Ui(c).imgCover));
  int tiles = 0;
  for (auto& column : Match(c).tiles)
    for (auto& t : column) tiles += t != nullptr;
  EXPECT_EQ(tiles, 100);
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_TRUE(std::filesystem::exists(dir / SaveGameFormat::kFileName))
      << "the continued match is saved again";
}

TEST_F(StagePresentationTest, ClosingTheLostStagePopupGoesBackToTheMainMenu) {
  // Marks the free continue as spent before the match is lost, so the popup is tested on its paid
  // one.
  User().useFreeContinue = true;
  auto* c = StartOn(TWELVE_LEFT);
  TouchCell(c, 0, 0);
  Settle(c, 20);
  LosePopupUI* lose = Ui(c).losePopupUI;
  ASSERT_TRUE(Shown(lose));
  EXPECT_FALSE(lose->GetParts().buttonContinuePrice->interactable) << "no coins for the paid continue";
  lose->GetParts().buttonClose->onClick.Invoke();
  // The scene change is delayed: 0.3 s after the click the game scene is still active, and at 0.7
  // s the menu is.
  Run(0.3f);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);
  Run(0.4f);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainMenu);
}

TEST_F(StagePresentationTest, BackClosesTheTopPopupAsItsCloseButtonDoes) {
  auto* c = StartOn(TWELVE_LEFT);
  TouchCell(c, 0, 0);
  Settle(c, 20);
  LosePopupUI* lose = Ui(c).losePopupUI;
  ASSERT_TRUE(lose->IsOpen());
  Ui(c).OpenShopUI(PowerupType::Bomb);  // a shop above it
  ASSERT_TRUE(Ui(c).shopPopupUI->IsOpen());
  auto back = [&] {
    engine->InjectKey("Escape");
    engine->Step(kDt);
  };
  back();
  ASSERT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame) << "back left the match";
  EXPECT_FALSE(Ui(c).shopPopupUI->IsOpen());
  EXPECT_TRUE(lose->IsOpen()) << "only the top one";
  Run(0.6f);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);

  // On the lost-stage popup back asks first; back again (or "No") keeps the run and its continue.
  back();
  QuestionPopupUI* question = Ui(c).questionPopupUI.IfBuilt();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->IsOpen());
  EXPECT_TRUE(lose->IsOpen());
  back();
  EXPECT_FALSE(question->IsOpen());
  Run(0.7f);
  EXPECT_TRUE(lose->IsOpen());
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_TRUE(std::filesystem::exists(dir / SaveGameFormat::kFileName))
      << "the lost match waits for its continue";

  back();
  ASSERT_TRUE(question->IsOpen());
  question->GetParts().buttonYes->onClick.Invoke();
  EXPECT_FALSE(lose->IsOpen());
  Run(0.7f);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainMenu) << "as the lost-stage popup's close";
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_FALSE(std::filesystem::exists(dir / SaveGameFormat::kFileName)) << "the continue was declined";
}

TEST_F(StagePresentationTest, ARestoredClearedStageShowsTheBadgeAtRest) {
  auto* c = StartOn({"0011"});
  // With false as the second argument the badge stands at its resting scale and place with no
  // frame stepped. False as the first argument hides it again, just as directly.
  c->Hub()->AddEvent(StageClearEvent(true, false));
  Eng::Node* badge = Ui(c).imgStageClear->GetNode();
  EXPECT_TRUE(badge->ActiveSelf());
  EXPECT_NEAR(badge->LocalScale().x, 0.2f, 1e-3);
  EXPECT_NEAR(badge->Position().y, Ui(c).stageClearPoint->Position().y, 1e-3);
  c->Hub()->AddEvent(StageClearEvent(false, false));
  EXPECT_FALSE(badge->ActiveSelf());
}

}  // namespace
}  // namespace SceneTest
