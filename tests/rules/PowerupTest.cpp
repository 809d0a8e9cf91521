#include "RulesFixture.h"

namespace RulesTest {
namespace {

using Strings = std::vector<std::string>;

class PowerupTest : public RulesFixture {
 protected:
  // Reads the live player record, so a count taken before a command can be compared with one taken
  // after it.
  int Stock(PowerupType type) { return User().powerupQuantities[type]; }
};

// Full 10 x 10 board without any same-coloured neighbours except where a test says otherwise.
#define CHECKER                                                                                       \
  {                                                                                                   \
    "0101010101", "2323232323", "0101010101", "2323232323", "0101010101", "2323232323", "0101010101", \
        "2323232323", "0101010101", "2323232323"                                                      \
  }

TEST_F(PowerupTest, BombClearsOnlyCellsInsideTheBoard) {
  struct Case {
    const char* name;
    TilePos pos;
    std::size_t removed;
  };
  User().powerupQuantities[PowerupType::Bomb] = 4;
  for (const Case& k : {Case{"corner", {0, 0}, 4}, Case{"edge", {0, 5}, 6}, Case{"middle", {5, 5}, 9},
                        Case{"top corner", {9, 9}, 4}}) {
    SCOPED_TRACE(k.name);
    events.clear();
    StartOn(CHECKER);
    Data().score = 0;
    const TileRef main = Data().tiles[k.pos.col][k.pos.row];
    const int stock = Stock(PowerupType::Bomb);
    EXPECT_TRUE(hub.Process(std::make_shared<BombPowerupCommand>(k.pos)).isValid);
    const auto& bomb = One<BombPowerupEvent>();
    EXPECT_EQ(bomb.mainTile, main);
    EXPECT_EQ(bomb.tiles.size(), k.removed);
    EXPECT_EQ(bomb.score, 20);
    EXPECT_EQ(Data().score, 20) << "flat, however many tiles";
    EXPECT_EQ(Stock(PowerupType::Bomb), stock - 1);
    const Strings names = EventNames();
    EXPECT_EQ(Strings(names.begin(), names.begin() + 3),
              (Strings{"BombPowerupEvent", "UpdatePowerupStateEvent", "UpdateScoreEvent"}))
        << "score before the collapse";
    ExpectPositionsConsistent();
  }
}

TEST_F(PowerupTest, BombListsColumnByColumnAndSkipsEmptyCells) {
  StartOn({"0 1 .", "1 0 1", "0 1 0"});
  hub.Process(std::make_shared<BombPowerupCommand>(TilePos(1, 1)));
  // Ids run up each column, starting at the left: column 0 holds 0 to 2, column 1 holds 3 to 5,
  // column 2 holds 6 and 7. The leading 4@1,1 is the event's main tile, which comes up again at
  // its own place in the list. The empty cell (2, 2) leaves no entry.
  EXPECT_EQ(events[0].tiles,
            (Strings{"4@1,1", "0@0,0", "1@0,1", "2@0,2", "3@1,0", "4@1,1", "5@1,2", "6@2,0", "7@2,1"}));
}

TEST_F(PowerupTest, RocketClearsAColumnAndTheRestCloseUp) {
  StartOn({"0 1 . 3", "2 4 1 0", "0 1 3 2"});
  Data().stage = 5;  // far below this stage's target, so the board stays when the stage ends
  const int stock = Stock(PowerupType::Rocket);
  EXPECT_TRUE(hub.Process(std::make_shared<RocketPowerupCommand>(TilePos(1, 2))).isValid);
  EXPECT_EQ(events[0].name, "RocketPowerupEvent");
  EXPECT_EQ(events[0].tiles, (Strings{"3@1,0", "4@1,1", "5@1,2"})) << "bottom to top";
  EXPECT_EQ(One<RocketPowerupEvent>().score, 20);
  // The rocket's 20 points are in the score before the bonus is worked out. The eight tiles left
  // are worth 720, and 740 would beat the target of stage 0, 1 or 2 (100, 300, 600), so at those
  // stages the board would be replaced.
  EXPECT_EQ(One<CalculateBonusScoreEvent>().oldScore, 20);
  EXPECT_EQ(Stock(PowerupType::Rocket), stock - 1);
  // With column 1 gone, the two columns to its right each move one place left. Read from the
  // bottom up, column 1 is now 3 1 and column 2 is 2 0 3.
  EXPECT_EQ(Picture(3), (Strings{"0.3.......", "210.......", "032......."}));
  // The last move is the columns sliding left, which does not ease back; tiles falling inside a
  // column do.
  EXPECT_FALSE(All<MoveTilesEvent>().back()->easeBack);
  // No pair is left, so the stage ends within the same turn.
  EXPECT_EQ(All<CalculateBonusScoreEvent>().size(), 1u);
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Ended);
}

TEST_F(PowerupTest, EmptyOrOffBoardCellIsRefusedAndKeepsTheStock) {
  // The function type hides which command is built, so commands with different constructor
  // arguments fit in one table and can be made for each position in the loop.
  const std::vector<std::pair<std::string, std::function<GameCore::RequestPtr(TilePos)>>> powerups = {
      {"change colour", [](TilePos p) { return std::make_shared<ChangeColorPowerupCommand>(p, 1); }},
      {"shuffle", [](TilePos p) { return std::make_shared<ShuffleBoardPowerupCommand>(p); }},
      {"rocket", [](TilePos p) { return std::make_shared<RocketPowerupCommand>(p); }},
      {"bomb", [](TilePos p) { return std::make_shared<BombPowerupCommand>(p); }},
  };
  for (const auto& [name, make] : powerups)
    for (TilePos pos : {TilePos(5, 5), TilePos(-1, 0), TilePos(10, 3)}) {
      // (5, 5) lies on the board but is empty here; (-1, 0) and (10, 3) lie outside columns 0 to
      // 9.
      SCOPED_TRACE(name + " at " + std::to_string(pos.col) + "," + std::to_string(pos.row));
      events.clear();
      StartOn({"0 1", "1 0"});
      // Picture and stock are both copies, so a refused command that still altered the live data
      // would show up as a difference.
      const auto before = Picture();
      const auto stock = User().powerupQuantities;
      EXPECT_FALSE(hub.Process(make(pos)).isValid);
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(Picture(), before);
      EXPECT_EQ(User().powerupQuantities, stock);
      EXPECT_EQ(Data().score, 0);
    }
}

TEST_F(PowerupTest, EveryPowerupWorksOnCornersAndEdges) {
  struct Kind {
    const char* name;
    PowerupType type;
    std::function<GameCore::RequestPtr(TilePos)> make;
  };
  const Kind kinds[] = {
      {"change colour", PowerupType::ChangeColor,
       [](TilePos p) { return std::make_shared<ChangeColorPowerupCommand>(p, 4); }},
      {"shuffle", PowerupType::Shuffle,
       [](TilePos p) { return std::make_shared<ShuffleBoardPowerupCommand>(p); }},
      {"rocket", PowerupType::Rocket, [](TilePos p) { return std::make_shared<RocketPowerupCommand>(p); }},
      {"bomb", PowerupType::Bomb, [](TilePos p) { return std::make_shared<BombPowerupCommand>(p); }},
  };
  for (const Kind& kind : kinds) User().powerupQuantities[kind.type] = 4;
  for (const Kind& kind : kinds)
    for (TilePos pos : {TilePos(0, 0), TilePos(9, 9), TilePos(9, 0), TilePos(0, 4)}) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(pos.col) + "," + std::to_string(pos.row));
      events.clear();
      StartOn(CHECKER);
      Data().stage = 20;  // the stage may end, but the board stays for the checks below
      const int stock = Stock(kind.type);
      EXPECT_TRUE(hub.Process(kind.make(pos)).isValid);
      EXPECT_EQ(Stock(kind.type), stock - 1);
      ExpectPositionsConsistent();
    }
  // With none left, a powerup changes nothing.
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    events.clear();
    StartOn(CHECKER);
    const auto before = Picture();
    EXPECT_FALSE(hub.Process(kind.make(TilePos(5, 5))).isValid);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(Stock(kind.type), 0);
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(PowerupTest, ChangeColourNeverChecksForMovesLeft) {
  StartOn({"0 1", "1 0"});
  // Shares ownership of the tile on the board. The command recolours that same tile in place, so
  // the new typeId can be read through this handle.
  const TileRef tile = Data().tiles[0][1];
  EXPECT_TRUE(hub.Process(std::make_shared<ChangeColorPowerupCommand>(TilePos(0, 1), 2)).isValid);
  EXPECT_EQ(EventNames(), (Strings{"ChangeColorPowerupEvent", "UpdatePowerupStateEvent"}));
  EXPECT_EQ(One<ChangeColorPowerupEvent>().tile, tile);
  EXPECT_EQ(tile->typeId, 2);
  EXPECT_EQ(Stock(PowerupType::ChangeColor), 2);
  EXPECT_EQ(Data().GameState(), GameCore::GameState::Playing) << "no pair left, but the stage goes on";
  EXPECT_EQ(Data().score, 0);
  EXPECT_FALSE(hub.Process(std::make_shared<ChangeColorPowerupCommand>(TilePos(0, 0), 5)).isValid)
      << "only the five colours";
}

TEST_F(PowerupTest, ShuffleKeepsColoursAndOccupiedCells) {
  StartOn({"0 1 2 3 . 4", "4 . 3 2 1 0", "0 0 1 1 2 2 3 3 4 4"});
  // Counts the tiles of each colour and collects the occupied cells. Comparing both lets tiles
  // trade places, but catches a lost tile, a changed colour total or a hole that was filled.
  auto census = [&] {
    std::map<int, int> colours;
    std::set<std::pair<int, int>> cells;
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 10; ++r)
        if (const TileRef& t = Data().tiles[c][r]) {
          ++colours[t->typeId];
          cells.insert({c, r});
        }
    return std::make_pair(colours, cells);
  };
  const auto before = census();
  EXPECT_TRUE(hub.Process(std::make_shared<ShuffleBoardPowerupCommand>(TilePos(0, 0))).isValid);
  EXPECT_EQ(census(), before);
  EXPECT_EQ(EventNames(), (Strings{"ShuffleBoardPowerupEvent", "UpdatePowerupStateEvent"}));
  EXPECT_EQ(Stock(PowerupType::Shuffle), 2);
  ExpectPositionsConsistent();
}

TEST_F(PowerupTest, ShufflePlacesRunsAlongRowsAroundHoles) {
  // Colour 0 has three tiles, colour 1 one; the hole at (1, 0) is skipped.
  StartOn({"0 1", "0 . 0"});
  // Pick colour 0 (index 0), run of 2; then colour 1 (index 1), a run of 1; then colour 0 again.
  random.Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{0, 2, 1, 0}));
  hub.Process(std::make_shared<ShuffleBoardPowerupCommand>(TilePos(0, 0)));
  EXPECT_EQ(Picture(2), (Strings{"10........", "0.0......."}));
  // The colour's last tiles go first.
  EXPECT_EQ(Data().tiles[0][0]->id, 3);
  EXPECT_EQ(Data().tiles[2][0]->id, 1);
  EXPECT_EQ(Data().tiles[0][1]->id, 2);
  EXPECT_EQ(Data().tiles[1][1]->id, 0);
}

}  // namespace
}  // namespace RulesTest
