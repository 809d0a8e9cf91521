/*
 * Checks what a tap does in single-tap and two-tap mode, and how the board closes up afterwards. A
 * tap collects the group of touching tiles of one colour; single-tap mode removes it at once,
 * while two-tap mode stores it in selectingTiles and removes it when a tile of that group is
 * tapped again. Removal makes tiles fall first, then moves columns left over empty ones, and each
 * step raises its own MoveTilesEvent if anything moved. Most boards keep a spare pair, because
 * without one the stage would end and change the score or the board.
 */
#include "RulesFixture.h"

namespace RulesTest {
namespace {

using Strings = std::vector<std::string>;

class TapTest : public RulesFixture {};

// Column 0: 0 0 2, column 1: 1 0 3, column 2: 4 4. The 0-group is (0,0), (0,1), (1,1).
#define THREE_GROUP \
  { "2 3 . . . . . . . .", "0 0 4 . . . . . . .", "0 1 4 . . . . . . ." }

TEST_F(TapTest, SingleTapRemovesAtOnceInTurnOrder) {
  StartOn(THREE_GROUP, true);
  const TileRef tapped = Data().tiles[0][0];
  const auto result = Tap(0, 0);
  EXPECT_TRUE(result.isValid);
  EXPECT_EQ(EventNames(), (Strings{"TapOnTileEvent", "UpdateScoreDescriptionEvent", "DestroyTilesEvent",
                                   "MoveTilesEvent", "UpdateScoreEvent"}));

  const auto& tap = *All<TapOnTileEvent>()[0];
  EXPECT_FALSE(tap.isSelecting);
  // Ids run up each column from the left, so column 0 holds 0 to 2 and column 1 holds 3 to 5. The
  // 0 at (1, 1) is therefore id 4.
  EXPECT_EQ(events[0].tiles, (Strings{"0@0,0", "1@0,1", "4@1,1"}))
      << "tapped tile first, then level by level";
  EXPECT_EQ(One<UpdateScoreDescriptionEvent>().total, 0);
  EXPECT_EQ(One<DestroyTilesEvent>().mainTile, tapped);
  // Three tiles but four entries, since the main tile is a field of its own besides the list.
  EXPECT_EQ(events[2].tiles, (Strings{"0@0,0", "1@0,1", "4@1,1", "0@0,0"}))
      << "destroyed tiles keep the cell they left; the main tile last";

  const auto& fall = One<MoveTilesEvent>();
  EXPECT_TRUE(fall.easeBack);
  // Only tiles that changed cell are listed: 2 drops from row 2 to row 0 and 5 from row 2 to row
  // 1. Tile 3 was already at the bottom.
  EXPECT_EQ(events[3].tiles, (Strings{"2@0,0", "5@1,1"}));
  const auto& score = One<UpdateScoreEvent>();
  EXPECT_EQ(score.oldScore, 0);
  // A group of n scores 5 x n x n, so three tiles give 45.
  EXPECT_EQ(score.newScore, 45);
  EXPECT_TRUE(score.anim);

  EXPECT_EQ(Picture(3), (Strings{"..........", ".34.......", "214......."}));
  EXPECT_TRUE(Data().selectingTiles.empty());
  // The whole tap counts as one change of data, however many events it raised.
  EXPECT_EQ(Data().Version(), 1);
  ExpectPositionsConsistent();
}

TEST_F(TapTest, TwoTapHighlightsThenConfirmsWithTheSecondTile) {
  StartOn(THREE_GROUP, false);
  EXPECT_TRUE(Tap(0, 0).isValid);
  EXPECT_EQ(EventNames(), (Strings{"TapOnTileEvent", "UpdateScoreDescriptionEvent"}));
  EXPECT_TRUE(One<TapOnTileEvent>().isSelecting);
  EXPECT_EQ(events[0].tiles, (Strings{"0@0,0", "1@0,1", "4@1,1"}));
  EXPECT_EQ(One<UpdateScoreDescriptionEvent>().total, 3);
  EXPECT_EQ(Data().selectingTiles.size(), 3u);
  EXPECT_EQ(Data().Version(), 0) << "a selection changes no data";
  EXPECT_FALSE(hub.DataChanged());

  events.clear();
  // A different member of the highlighted group than the first tap. It becomes the main tile,
  // which shows that the second tap decides.
  const TileRef second = Data().tiles[1][1];
  EXPECT_TRUE(Tap(1, 1).isValid);
  EXPECT_EQ(EventNames(), (Strings{"UpdateScoreDescriptionEvent", "DestroyTilesEvent", "MoveTilesEvent",
                                   "UpdateScoreEvent"}));
  EXPECT_EQ(One<DestroyTilesEvent>().mainTile, second);
  EXPECT_EQ(Data().score, 45);
  EXPECT_EQ(Data().Version(), 1);
}

TEST_F(TapTest, TwoTapOnAnotherGroupMovesTheHighlight) {
  StartOn(THREE_GROUP, false);
  Tap(0, 0);
  events.clear();
  EXPECT_TRUE(Tap(2, 1).isValid);
  EXPECT_EQ(EventNames(), (Strings{"TapOnTileEvent", "UpdateScoreDescriptionEvent"}));
  // Column 2 holds ids 6 and 7. The tapped upper tile comes first, then its neighbour below.
  EXPECT_EQ(events[0].tiles, (Strings{"7@2,1", "6@2,0"}));
  EXPECT_EQ(One<UpdateScoreDescriptionEvent>().total, 2);
  EXPECT_EQ(Data().score, 0);
}

TEST_F(TapTest, TapsThatFindNoGroupChangeNothing) {
  struct Case {
    bool singleTap;
    int c, r;
    Strings events;
  };
  const Case cases[] = {
      {true, 0, 2, {}},                                                  // lone tile
      {true, 5, 5, {}},                                                  // empty cell
      {false, 0, 2, {"TapOnTileEvent", "UpdateScoreDescriptionEvent"}},  // clears the highlight
      {false, 5, 5, {"TapOnTileEvent", "UpdateScoreDescriptionEvent"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.singleTap ? "single " : "two ") << k.c << "," << k.r);
    events.clear();
    StartOn(THREE_GROUP, k.singleTap);
    // Puts a highlight in place by hand, so that an empty selection after the tap proves the tap
    // cleared it, in single-tap mode too.
    Data().selectingTiles = TapOnTileActionExecutor::GetSelectingTiles(Data(), 0, 0);
    const auto before = Picture();
    const int version = Data().Version();
    EXPECT_TRUE(Tap(k.c, k.r).isValid);
    EXPECT_EQ(EventNames(), k.events);
    EXPECT_TRUE(Data().selectingTiles.empty());
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(Data().Version(), version);
    if (!k.singleTap) {
      EXPECT_TRUE(One<TapOnTileEvent>().selectingTiles.empty());
      // Still true with an empty list. Only the off-board tap in the next test reports false.
      EXPECT_TRUE(One<TapOnTileEvent>().isSelecting);
      EXPECT_EQ(One<UpdateScoreDescriptionEvent>().total, 0);
    }
  }
}

TEST_F(TapTest, DeselectingTapIsAnInvalidTurn) {
  StartOn(THREE_GROUP, false);
  Tap(0, 0);
  events.clear();
  // A position off the board drops the highlight. The turn counts as invalid, yet its events are
  // raised and the selection is emptied.
  EXPECT_FALSE(Tap(-1, -1).isValid);
  EXPECT_EQ(EventNames(), (Strings{"TapOnTileEvent", "UpdateScoreDescriptionEvent"}));
  EXPECT_FALSE(One<TapOnTileEvent>().isSelecting);
  EXPECT_TRUE(One<TapOnTileEvent>().selectingTiles.empty());
  EXPECT_TRUE(Data().selectingTiles.empty());
}

TEST_F(TapTest, EmptiedColumnsCloseUpToTheLeft) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> board;
    int score;
    Strings after;
    Strings shifted;
  };
  // In the first case columns 2 and 3 move one place left. In the second two columns vanish, so
  // tiles 5 and 6 go two places, from columns 3 and 4 to 1 and 2, and the score is 5 x 16 = 80.
  const Case cases[] = {
      {"one empty column",
       {". 3 . 2", "0 3 1 2"},
       20,
       {"..2.......", "012......."},
       {"3@1,0", "4@2,0", "5@2,1"}},
      {"two empty columns", {". 3 3 . .", "0 3 3 1 1"}, 80, {"..........", "011......."}, {"5@1,0", "6@2,0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    events.clear();
    StartOn(k.board, true);
    Data().score = 0;
    Tap(1, 0);
    EXPECT_EQ(Data().score, k.score);
    EXPECT_EQ(Picture(2), k.after);
    const auto moves = All<MoveTilesEvent>();
    // Nothing is left above the removed tiles, so no fall is reported, and a gap of two columns is
    // closed in a single move.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_FALSE(moves[0]->easeBack);
    for (const auto& e : events) {
      if (e.name == "MoveTilesEvent") {
        EXPECT_EQ(e.tiles, k.shifted);
      }
    }
    ExpectPositionsConsistent();
  }
}

TEST_F(TapTest, TileThatFallsAndShiftsIsInBothMoves) {
  StartOn({". . 3", ". 1 1", "0 1 2"}, true);
  Tap(1, 0);
  // No pair is left here, and 45 points plus 1820 for three tiles win the stage, so a new board is
  // already in place. The moves are therefore read from the log.
  std::vector<Strings> lists;
  for (const auto& e : events)
    if (e.name == "MoveTilesEvent") lists.push_back(e.tiles);
  ASSERT_EQ(lists.size(), 2u);
  // Tile 5 falls from (2, 2) to (2, 1), then moves with its column to (1, 1). The log holds the
  // cell at each step, while the tile's own pos has moved on.
  EXPECT_EQ(lists[0], (Strings{"5@2,1"})) << "handled while the tile sits where it fell";
  EXPECT_EQ(lists[1], (Strings{"3@1,0", "5@1,1"}));
  EXPECT_TRUE(All<MoveTilesEvent>()[0]->easeBack);
  EXPECT_FALSE(All<MoveTilesEvent>()[1]->easeBack);
}

TEST_F(TapTest, RingIsFoundWholeWithoutTheTileInside) {
  StartOn({"0 0 0", "0 1 0", "0 0 0 3 3"}, true);
  Tap(0, 0);
  EXPECT_EQ(One<DestroyTilesEvent>().tiles.size(), 8u);
  for (const auto& t : One<DestroyTilesEvent>().tiles) EXPECT_EQ(t->typeId, 0);
  // Eight tiles give 5 x 64 = 320. The inner 1 drops to the bottom row and the columns on both
  // sides of it are empty, so the 3s close up next to it.
  EXPECT_EQ(Data().score, 320);
  EXPECT_EQ(Picture(1), (Strings{"133......."}));
}

TEST_F(TapTest, GroupOfTenScores500) {
  // The two 1s remain as a pair. Without them the board would have no moves left and the bonus
  // would be added to the 500.
  StartOn({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0 1 1"}, true);
  Tap(0, 9);
  EXPECT_EQ(Data().score, 500);
}

}  // namespace
}  // namespace RulesTest
