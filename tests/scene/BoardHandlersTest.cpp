#include <algorithm>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/Locator.h"
#include "platform/engine/Space.h"
#include "scene/BoardEventHandlers.h"
#include "scene/CameraAutoSize.h"
#include "scene/SceneEvents.h"
#include "scene/SceneKeeper.h"
#include "ui/ArtSprites.h"
#include "ui/PresentationSignals.h"
#include "ui/TextScoreUI.h"

namespace SceneTest {
namespace {

class BoardHandlersTest : public SceneFixture {
 protected:
  // Pictures list their rows from the top, while row 0 of the board is the bottom one: in {"1000",
  // "2344"} the cell (1, 1) is a 0.
  MainGameController* Start(std::initializer_list<std::string_view> picture, bool singleTap = true) {
    User().isSingleTap = singleTap;
    auto* c = OpenGame();
    // The opening turn has to finish first, or its intro and drop would still be moving tiles on
    // the replaced board.
    Settle(c);
    BoardSetup::Fill(Match(c), BoardSetup::FromPicture(picture));
    // Fill changes only the match data; this event brings the views into line, and the Settle
    // after it waits for that.
    c->Hub()->AddEvent(UpdateBoardEvent{});
    Settle(c);
    return c;
  }

  // The texts of the floating scores alive now, by template.
  std::vector<std::string> Scores(const char* name) {
    std::vector<std::string> texts;
    Eng::Node& root = engine->ActiveScene().Root();
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
      Eng::Node* n = root.Child(i);
      // A node marked as destroyed can still be listed under the root, so it is filtered out here.
      if (n->Name() == name && !n->IsDestroyed()) texts.push_back(n->GetComponent<TextScoreUI>()->GetText());
    }
    return texts;
  }

  // Views are found by tile id and not by cell, so a tile keeps its view while it moves.
  TileRenderer* View(MainGameController* c, int id) { return c->SharedData()->tileRenderers[id]; }

  // Every tile on the board is shown on its cell; every other view is hidden.
  void ExpectViewsMatchBoard(MainGameController* c) {
    auto& data = *c->SharedData();
    // Ids 0 to 99 cover the full 10 by 10 board. Marking the ones in use lets the last loop catch
    // a view left visible after its tile has burst.
    std::vector<bool> onBoard(100, false);
    for (int col = 0; col < 10; ++col)
      for (int row = 0; row < 10; ++row)
        if (const TileRef& t = Match(c).tiles[col][row]) {
          onBoard[t->id] = true;
          Eng::Node* n = View(c, t->id)->GetNode();
          EXPECT_TRUE(n->ActiveSelf()) << t->id;
          auto want = data.visualHelper->BoardPos(col, row, 0);
          EXPECT_NEAR(n->Position().x, want.x, 1e-3) << t->id;
          EXPECT_NEAR(n->Position().y, want.y, 1e-3) << t->id;
          EXPECT_EQ(View(c, t->id)->Tile(), t);
        }
    for (int id = 0; id < 100; ++id)
      if (!onBoard[id]) {
        EXPECT_FALSE(View(c, id)->GetNode()->ActiveSelf()) << id;
      }
  }
};

TEST(BurstOrderTest, NearestFirstAndEqualDistancesKeepTheirOrder) {
  auto tile = [](int id, int c, int r) {
    auto t = std::make_shared<Tile>(id, 0);
    t->pos = {c, r};
    return t;
  };
  // main at (2, 2); 1 and 3 are both one step away, 4 two steps.
  std::vector<TileRef> tiles{tile(4, 2, 4), tile(1, 2, 3), tile(0, 2, 2), tile(3, 1, 2)};
  // The main tile is at distance 0 and leads. 1 stays ahead of 3 because the input lists it first,
  // and 4 moves from first to last.
  auto ordered = DestroyTilesEventHandler::BurstOrder(tiles, *tiles[2]);
  std::vector<int> ids;
  for (auto& t : ordered) ids.push_back(t->id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4}));
}

TEST_F(BoardHandlersTest, AGroupBurstsOneTileEveryTenthWithSmallScoresThenTheLargeOne) {
  auto* c = Start({"1000", "2344"});
  int bursts = 0;
  listening.emplace_back(
      GameCore::SignalHandler<DestroyTileSignal>([&](const DestroyTileSignal&) { ++bursts; }), true);
  TouchCell(c, 1, 1);  // the group of three 0s in the top row
  engine->Step(kDt);
  EXPECT_TRUE(c->SharedData()->lockTouch);
  EXPECT_EQ(Scores("TextScoreSmall"), (std::vector<std::string>{"15"}));
  EXPECT_FALSE(View(c, 3)->GetNode()->ActiveSelf());  // the touched tile goes first
  Run(0.1f);
  EXPECT_EQ(Scores("TextScoreSmall").size(), 2u);
  EXPECT_TRUE(Scores("TextScoreLarge").empty());
  Run(0.2f);
  EXPECT_EQ(Scores("TextScoreSmall"), (std::vector<std::string>{"15", "15", "15"}));
  EXPECT_EQ(Scores("TextScoreLarge"), (std::vector<std::string>{"45"}));
  EXPECT_EQ(bursts, 3);
  Settle(c);
  EXPECT_FALSE(c->SharedData()->lockTouch);
  // The floating scores remove themselves.
  Run(1.2f);
  EXPECT_TRUE(Scores("TextScoreSmall").empty());
  EXPECT_TRUE(Scores("TextScoreLarge").empty());
  ExpectViewsMatchBoard(c);
}

TEST_F(BoardHandlersTest, FallsLiftFirstAndSlidesDoNot) {
  // The boards keep a group, so that no stage ends. Highest y a tile's view reaches while the turn plays,
  // above where it started.
  auto rise = [&](MainGameController* c, const TileRef& tile, int tapCol, int tapRow) {
    Eng::Node* node = View(c, tile->id)->GetNode();
    const float start = node->Position().y;
    float top = start;
    TouchCell(c, tapCol, tapRow);
    // Samples each frame, because a lift is over by the time the turn ends and the final position
    // would not show it.
    for (int i = 0; i < 90; ++i) {
      engine->Step(kDt);
      top = std::max(top, node->Position().y);
    }
    return top - start;
  };
  auto* c = Start({"14", "33", "01", "22"});
  const TileRef four = Match(c).tiles[1][3];
  // Popping the pair of 3s in row 2 lets the 4 fall one row, from (1, 3) to (1, 2). On the way its
  // view must first rise by more than 0.3 of a tile.
  EXPECT_GT(rise(c, four, 0, 2), 0.3f * c->SharedData()->visualHelper->TileSize().y);
  EXPECT_EQ(four->pos, TilePos(1, 2));
  ExpectViewsMatchBoard(c);

  // Column 0 empties and the others slide left without lifting.
  c = Start({"0122", "0231"});
  const TileRef one = Match(c).tiles[1][1];
  // Popping the two 0s empties column 0, so the 1 moves from (1, 1) to (0, 1). The bound leaves
  // room for rounding but not for a visible lift.
  EXPECT_LE(rise(c, one, 0, 0), 1e-4f);
  EXPECT_EQ(one->pos, TilePos(0, 1));
  ExpectViewsMatchBoard(c);
}

TEST_F(BoardHandlersTest, ATwoTapHighlightShowsTheOverlayAndAnotherTapClearsItSilently) {
  auto* c = Start({"0012"}, false);
  int selects = 0;
  listening.emplace_back(
      GameCore::SignalHandler<SelectTileSignal>([&](const SelectTileSignal&) { ++selects; }), true);
  TouchCell(c, 0, 0);
  EXPECT_TRUE(View(c, 0)->Selecting());
  EXPECT_TRUE(View(c, 1)->Selecting());
  EXPECT_EQ(selects, 1);
  TouchCell(c, 3, 0);  // a lone tile
  EXPECT_FALSE(View(c, 0)->Selecting());
  EXPECT_FALSE(View(c, 1)->Selecting());
  EXPECT_TRUE(c->SharedData()->selectingTileRenderers.empty());
  EXPECT_EQ(selects, 1);
  Run(0.3f);
  ExpectViewsMatchBoard(c);  // the hop comes back down
}

TEST_F(BoardHandlersTest, TappingAThenBThenAAgainQuicklyLandsEveryHopOnItsCell) {
  auto* c = Start({"0011"}, false);
  TouchCell(c, 0, 0);
  // The taps are so close that a hop can still be under way when the next comes. A hop that took a
  // raised position as its resting place would leave the tile off its cell.
  Run(0.05f);
  TouchCell(c, 2, 0);
  Run(0.05f);
  TouchCell(c, 0, 0);
  Run(0.5f);
  ExpectViewsMatchBoard(c);
}

TEST_F(BoardHandlersTest, AThemeChangeRedrawsOnlyAfterTheQueuedBurstInTheThemeAskedFor) {
  auto* c = Start({"00", "11", "22"});
  TouchCell(c, 0, 2);
  // The theme is gems when the change is requested and contrast by the time the redraw plays. The
  // redraw has to keep the theme of the request.
  User().currentTileThemeId = "gems";
  c->OnThemeUpdated(UpdateThemeSignal{});
  User().currentTileThemeId = "contrast";
  const auto& tiles = *Assets().tiles;
  auto spriteOf = [&](const char* theme, const TileRef& t) {
    // The picture index for each colour belongs to the match, so the expected sprite needs the
    // theme, the type and that index.
    const auto& config = tiles.CurrentConfig(theme).spriteConfigs[t->typeId];
    return ArtSprites::Get(config.GetSprite(Match(c).sprIndice[t->typeId]));
  };
  // This tile lies below the pair popped in row 2, so it neither bursts nor falls and its view can
  // be checked before and after the redraw.
  const TileRef one = Match(c).tiles[0][0];
  engine->Step(kDt);
  EXPECT_EQ(View(c, one->id)->_sprRenderer->sprite, spriteOf("cats", one));
  Settle(c);
  EXPECT_EQ(View(c, one->id)->_sprRenderer->sprite, spriteOf("gems", one));
  ExpectViewsMatchBoard(c);
}

TEST_F(BoardHandlersTest, ANewBoardShowsTheIntroThenDropsItsRowsFromTheBottom) {
  int falls = 0;
  listening.emplace_back(GameCore::SignalHandler<TileFallSignal>([&](const TileFallSignal&) { ++falls; }),
                         true);
  auto* c = OpenGame();
  UIController* ui = c->SharedData()->uiController;
  EXPECT_EQ(ui->textIntroStage->GetText(), "STAGE 1");
  EXPECT_EQ(ui->textIntroTarget->GetText(), "TARGET SCORE IS 100");
  // The stage label's step plays first; the queue starts the intro, which locks touches, a frame later.
  engine->Step(kDt);
  EXPECT_TRUE(c->SharedData()->lockTouch);
  Run(2.9f - kDt);
  for (auto* view : c->SharedData()->tileRenderers) EXPECT_FALSE(view->GetNode()->ActiveSelf());
  Run(0.2f);
  const TileRef bottomLeft = Match(c).tiles[0][0];
  EXPECT_TRUE(View(c, bottomLeft->id)->GetNode()->ActiveSelf());
  EXPECT_FALSE(View(c, Match(c).tiles[0][9]->id)->GetNode()->ActiveSelf());
  Settle(c);
  EXPECT_EQ(falls, 10);
  EXPECT_FALSE(c->SharedData()->lockTouch);
  EXPECT_FALSE(ui->textIntroStage->GetNode()->ActiveSelf());
  ExpectViewsMatchBoard(c);
}

TEST_F(BoardHandlersTest, LeavingTheSceneStoresTheMatchInThePlayingRecordOnly) {
  auto* c = Start({"0011"});
  Match(c).stage = 2;
  Match(c).score = 700;
  // A finished record is put in front of the playing one, so storing into whichever comes first
  // would be noticed.
  User().matchRecords.insert(User().matchRecords.begin(), MatchRecord{4, 500, false});
  engine->LoadSceneNow(GameScenes::kMainMenu);
  ASSERT_EQ(User().matchRecords.size(), 2u);
  EXPECT_EQ(User().matchRecords[0].score, 700);
  EXPECT_EQ(User().matchRecords[0].stage, 2);
  EXPECT_TRUE(User().matchRecords[0].isPlaying);

  // Without a playing record nothing changes and nothing is written.
  auto* again = OpenGame();
  Settle(again);
  for (auto& r : User().matchRecords) r.isPlaying = false;
  const auto records = User().matchRecords;
  const auto file = dir / "SharedData" / "Common";
  // Read before the score changes, so that a write on leaving would show as a difference.
  const std::string before = TestSupport::ReadFile(file);
  Match(again).score = 9999;
  engine->LoadSceneNow(GameScenes::kMainMenu);
  EXPECT_EQ(TestSupport::ReadFile(file), before);
  EXPECT_EQ(User().matchRecords.size(), records.size());
}

}  // namespace
}  // namespace SceneTest

namespace SceneTest {
namespace {

TEST_F(BoardHandlersTest, ABigGroupShowsItsComboCaptionForAboutTwoAndAHalfSeconds) {
  int combos = 0;
  listening.emplace_back(GameCore::SignalHandler<MakeComboSignal>([&](const MakeComboSignal&) { ++combos; }),
                         true);
  auto* c = Start({"00000", "11234", "11234"});
  Match(c).stage = 2;  // a target the group misses: no badge takes the caption's place
  UIController* ui = c->SharedData()->uiController;
  TouchCell(c, 0, 2);
  Run(0.55f);
  EXPECT_EQ(combos, 1);
  EXPECT_TRUE(ui->rootCombo->GetNode()->ActiveSelf());
  EXPECT_EQ(ui->imgCombo->sprite, ArtSprites::Get(Assets().comboTextConfigs[0].sprites[0]));
  EXPECT_EQ(ui->textCombo->GetText(), "NICE!") << "the caption says what it is";
  Run(2.2f);
  EXPECT_TRUE(ui->rootCombo->GetNode()->ActiveSelf());
  Run(0.3f);
  EXPECT_FALSE(ui->rootCombo->GetNode()->ActiveSelf());
}

// While a group bursts, no two floating scores cover each other, none leaves the view's sides and
// every one has faded out before it reaches the top band.
TEST_F(BoardHandlersTest, FloatingScoresKeepApartInsideTheViewAndFadeUnderTheTopBand) {
  auto* c = Start({"0000000000", "0000000000", "1234123412"});
  auto sizer = GameCore::Locator<GameCore::CameraAutoSize>::Instance();
  // A score whose upper edge reaches this height has entered the top band and must be fully
  // transparent.
  const float ceiling = sizer->Top() - c->SharedData()->visualHelper->tileBandTop;
  TouchCell(c, 4, 1);
  int seen = 0;
  for (float t = 0; t < 3.5f; t += kDt) {
    engine->Step(kDt);
    // Collected anew after each step, because scores appear and remove themselves while the burst
    // plays.
    std::vector<TextScoreUI*> live;
    Eng::Node& root = engine->ActiveScene().Root();
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
      if (auto* s = root.Child(i)->GetComponent<TextScoreUI>(); s && !root.Child(i)->IsDestroyed())
        live.push_back(s);
    seen = std::max(seen, static_cast<int>(live.size()));
    for (std::size_t i = 0; i < live.size(); ++i) {
      const auto a = live[i]->Centre(), as = live[i]->Size();
      EXPECT_GE(a.x - as.x / 2, sizer->Left() - 1e-3f) << t;
      EXPECT_LE(a.x + as.x / 2, sizer->Right() + 1e-3f) << t;
      if (a.y + as.y / 2 >= ceiling) {
        EXPECT_FLOAT_EQ(live[i]->Alpha(), 0) << t;
      }
      // Starting at i + 1 compares each pair once and no score with itself.
      for (std::size_t j = i + 1; j < live.size(); ++j) {
        // Two boxes are apart when their centres differ by at least half the summed widths or half
        // the summed heights: widths 2 and 1 need 1.5, less the 0.05 allowed here.
        const auto b = live[j]->Centre(), bs = live[j]->Size();
        // A frame's late nudges may leave a sliver; a visible overlap would be far larger.
        const bool apart = std::abs(a.x - b.x) >= (as.x + bs.x) / 2 - 0.05f ||
                           std::abs(a.y - b.y) >= (as.y + bs.y) / 2 - 0.05f;
        EXPECT_TRUE(apart || live[i]->Alpha() == 0 || live[j]->Alpha() == 0)
            << t << ": " << live[i]->GetText() << " at " << a.x << ", " << a.y << " and "
            << live[j]->GetText() << " at " << b.x << ", " << b.y << " sized " << as.x << " x " << as.y;
      }
    }
  }
  // Without this the overlap checks could pass merely because hardly any scores were on screen
  // together.
  EXPECT_GE(seen, 10) << "the twenty small scores fly side by side";
}

// A tap on a tile without a neighbour of its colour pops nothing and shakes that tile back upright.
TEST_F(BoardHandlersTest, ALoneTileWobblesAndNothingElseHappens) {
  auto* c = Start({"0011", "1200"});
  const int score = Match(c).score;
  TileRenderer* lone = c->SharedData()->ViewOf(Match(c).tiles[1][0]);  // the 2
  TouchCell(c, 1, 0);
  Run(0.05f);
  // Sampled in mid-wobble, when the tile may lean either way, hence the absolute value.
  EXPECT_GT(std::abs(lone->GetNode()->LocalRotation()), 3.f);
  // The wobble does not hold the board, so the player can tap again at once.
  EXPECT_FALSE(c->SharedData()->lockTouch);
  Run(0.4f);
  EXPECT_FLOAT_EQ(lone->GetNode()->LocalRotation(), 0);
  EXPECT_EQ(Match(c).score, score);
  ExpectViewsMatchBoard(c);
  // A tile of a group does not wobble: it bursts.
  TileRenderer* member = c->SharedData()->ViewOf(Match(c).tiles[2][0]);
  // (2, 0) and (3, 0) are a pair of 0s, so this tap pops. The view was fetched beforehand, as the
  // tile then leaves the board.
  TouchCell(c, 2, 0);
  Run(0.05f);
  EXPECT_GT(Match(c).score, score);
  EXPECT_FLOAT_EQ(member->GetNode()->LocalRotation(), 0);
}

TEST_F(BoardHandlersTest, ASecondComboCaptionSoonAfterTheFirstIsSeen) {
  auto* c = Start({"00000", "11111", "22343"});
  Match(c).isStageClear = true;  // no badge between the two pops
  UIController* ui = c->SharedData()->uiController;
  TouchCell(c, 0, 2);
  Run(1.f);
  // The row of 1s lay below the popped 0s, so it is still in row 1.
  TouchCell(c, 0, 1);
  Run(0.6f);
  EXPECT_TRUE(ui->rootCombo->GetNode()->ActiveSelf()) << "the first caption's end hid the second";
  EXPECT_FLOAT_EQ(ui->rootCombo->alpha, 1);
  // This reaches 1 + 0.6 + 1.8 = 3.4 seconds after the first tap. The first caption, raised at
  // about 0.5, would have ended near 2.95, so what shows now is the second. By 4.0 that one is
  // over too.
  Run(1.8f);
  EXPECT_TRUE(ui->rootCombo->GetNode()->ActiveSelf()) << "the second shows for its own 2.45";
  Run(0.6f);
  EXPECT_FALSE(ui->rootCombo->GetNode()->ActiveSelf());
}

}  // namespace
}  // namespace SceneTest

namespace SceneTest {
namespace {

TEST_F(BoardHandlersTest, AScreenOfAnotherShapeLaysTheBoardOutAgain) {
  auto* c = Start({"0011", "2233"});
  TouchCell(c, 0, 1);  // a burst in flight is completed first
  auto* keeper = engine->ActiveScene().Find("SceneKeeper")->GetComponent<SceneKeeper>();
  // Works on a copy of the current mapping, so that only the screen size changes.
  auto mapping = Eng::Space::Get();
  mapping.screenWidth = 360;  // 3:4
  mapping.screenHeight = 480;
  Eng::Space::Set(mapping);
  // No frame has been stepped since the tap, so Relayout itself has to finish the burst before it
  // places the views.
  keeper->Relayout();
  EXPECT_NEAR(GameCore::Locator<GameCore::CameraAutoSize>::Instance()->Width(), 14.4f, 1e-3);
  ExpectViewsMatchBoard(c);
  EXPECT_NEAR(View(c, Match(c).tiles[0][0]->id)->GetNode()->LocalScale().x,
              c->SharedData()->visualHelper->TileScale(), 1e-5);
}

TEST_F(BoardHandlersTest, TheBackButtonLeavesTheGameForTheMenu) {
  auto* c = OpenGame();
  ASSERT_NE(c, nullptr);
  // Injecting the key covers the path from input to scene change, and the two frames leave time
  // for the change to take effect.
  engine->InjectKey("Escape");
  engine->Step(kDt);
  engine->Step(kDt);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainMenu);
}

}  // namespace
}  // namespace SceneTest
