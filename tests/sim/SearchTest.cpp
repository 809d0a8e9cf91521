#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "rules/BoardGroups.h"
#include "rules/GameUtils.h"
#include "rules/RulesFixture.h"
#include "sim/CompactBoard.h"
#include "sim/Policies.h"
#include "sim/SearchPlayer.h"

namespace {

using namespace Tessel;
using Sim::CompactBoard;
using Sim::Move;

// Columns bottom to top; the rest of the board empty.
BoardSetup::ColourGrid Columns(const std::vector<std::vector<int>>& columns) {
  BoardSetup::ColourGrid grid;
  for (auto& column : grid) column.fill(-1);
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (std::size_t r = 0; r < columns[c].size(); ++r) grid[c][r] = columns[c][r];
  return grid;
}

// The best a stage on this board can give, by trying every order of removals.
int BestScore(const CompactBoard& board) {
  Sim::GroupList groups;
  board.FindGroups(groups);
  if (groups.count == 0) return Sim::ClearBonus(board.TileCount());
  int best = 0;
  for (int g = 0; g < groups.count; ++g) {
    CompactBoard next = board;
    const int gained = next.RemoveGroup(groups, g);
    best = std::max(best, gained + BestScore(next));
  }
  return best;
}

class SearchTest : public RulesTest::RulesFixture {
 protected:
  // Plays the policy's moves through the real rules until the stage ends; every move must be one the
  // rules accept. Returns the points the stage gave, bonus included.
  int PlayStage(Sim::IPolicy& policy, const BoardSetup::ColourGrid& grid) {
    User().isSingleTap = true;
    Data().SetGameState(GameCore::GameState::Playing);
    BoardSetup::Fill(Data(), grid);
    const int stage = Data().stage;
    const int start = Data().score;
    while (Data().stage == stage && Data().GameState() == GameCore::GameState::Playing) {
      const auto move = policy.Choose(Sim::Turn{&Data(), 0, 0});
      if (!move) {
        ADD_FAILURE() << "no move while the stage goes on";
        break;
      }
      CompactBoard expected = CompactBoard::From(Data());
      EXPECT_GE(Sim::Play(expected, *move), 0);
      const auto result = Tap(move->pos.col, move->pos.row);
      EXPECT_TRUE(result.isValid);
      if (Data().stage == stage && Data().GameState() == GameCore::GameState::Playing) {
        EXPECT_EQ(CompactBoard::From(Data()), expected) << "the compact board follows the rules";
      }
    }
    return Data().score - start;
  }
};

struct KnownBoard {
  const char* name;
  std::vector<std::vector<int>> columns;
  int best;
  // What the largest-group-first player gets on it.
  int greedy;
};

TEST_F(SearchTest, FindsTheBestLineWhereGreedyLosesTheBonus) {
  // Found by trying every order; greedy leaves 9 to 11 tiles on each, and so no bonus.
  const std::vector<KnownBoard> boards = {
      {"join the ones first", {{1, 2, 0, 1}, {1, 1, 0}, {2, 1, 0, 1}, {0, 1, 2}}, 2065, 505},
      {"clear by the twos", {{1, 0, 1, 2}, {1, 2, 1}, {0, 2, 0, 1}, {2, 1, 2, 2}}, 2200, 440},
      {"small groups only", {{2, 0}, {2, 1, 0, 1}, {0, 2, 0}, {2, 0, 1, 2}}, 1920, 20},
      {"one group of four", {{0, 0}, {1, 1, 1}, {0, 0}}, 45 + 80 + 2000, 45 + 80 + 2000},
  };
  for (const KnownBoard& known : boards) {
    SCOPED_TRACE(known.name);
    const auto grid = Columns(known.columns);
    MainGameData scratch;
    BoardSetup::Fill(scratch, grid);
    ASSERT_EQ(BestScore(CompactBoard::From(scratch)), known.best) << "the table itself";

    // A fixed number of playouts: the same line on a loaded machine as on an idle one.
    Sim::SearchPlayer direct(11);
    Sim::SearchLimits limits;
    limits.playouts = 400;
    CompactBoard board = CompactBoard::From(scratch);
    int total = 0;
    while (const auto move = direct.Choose(board, limits)) total += Sim::Play(board, *move);
    EXPECT_EQ(total + Sim::ClearBonus(board.TileCount()), known.best);

    Data().stage = 0;
    Data().score = 0;
    auto greedy = Sim::MakePolicy(Sim::PolicyOptions{});
    EXPECT_EQ(PlayStage(*greedy, grid), known.greedy);
  }
}

TEST_F(SearchTest, ItsMovesArePlayedByTheRulesOnAFullBoard) {
  // A dealt board, played to its end by the search through the real rules.
  Data().SetGameState(GameCore::GameState::Playing);
  Platform::SeededRandom deal(3);
  GameUtils::RandomTiles(Data(), deal);
  BoardSetup::ColourGrid grid;
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) grid[c][r] = Data().tiles[c][r]->typeId;
  Sim::PolicyOptions options;
  options.kind = Sim::PolicyKind::Search;
  options.budgetMs = 2;
  auto search = Sim::MakePolicy(options);
  auto greedy = Sim::MakePolicy(Sim::PolicyOptions{});
  const int searched = PlayStage(*search, grid);
  Data().stage = 0;
  const int greedily = PlayStage(*greedy, grid);
  EXPECT_GT(searched, greedily);
}

TEST_F(SearchTest, RocketsAndBombsAreTriedOnlyWithStockAndAsTheRulesPlayThem) {
  // One pair and four lone tiles: the pair leaves 4 tiles (20 + 1680), a bomb on it clears all (20 + 2000).
  const auto grid = Columns({{0, 1}, {0, 2}, {3, 4}});
  MainGameData scratch;
  BoardSetup::Fill(scratch, grid);
  Sim::SearchLimits limits;
  limits.playouts = 200;
  {
    Sim::SearchPlayer player(5);
    const auto move = player.Choose(CompactBoard::From(scratch), limits);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->kind, Move::Kind::Tap) << "without stock only taps";
  }
  limits.bombs = 1;
  Sim::SearchPlayer player(5);
  const auto move = player.Choose(CompactBoard::From(scratch), limits);
  ASSERT_TRUE(move);
  ASSERT_EQ(move->kind, Move::Kind::Bomb);
  EXPECT_EQ(player.ExpectedScore(), 2000);

  User().isSingleTap = true;
  Data().SetGameState(GameCore::GameState::Playing);
  BoardSetup::Fill(Data(), grid);
  EXPECT_TRUE(hub.Process(std::make_shared<BombPowerupCommand>(move->pos)).isValid);
  EXPECT_EQ(Data().score, 2020);
  EXPECT_EQ(Data().stage, 1);
}

TEST_F(SearchTest, CompactBoardFollowsTheRulesOnRandomLines) {
  // Taps, rockets and bombs at random cells, on the compact board and through the rules: the boards
  // stay the same, a refused move changes neither, and the points agree.
  User().isSingleTap = true;
  for (PowerupType type : {PowerupType::Rocket, PowerupType::Bomb}) User().powerupQuantities[type] = 1000;
  Platform::SeededRandom pick(9);
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    random.Use(std::make_shared<Platform::SeededRandom>(seed));
    hub.Process(std::make_shared<NewGameAction>());
    CompactBoard board = CompactBoard::From(Data());
    for (int step = 0; step < 80 && Data().stage == 0 && Data().GameState() == GameCore::GameState::Playing;
         ++step) {
      const int kind = pick.Range(0, 10);
      const TilePos pos(pick.Range(0, 10), pick.Range(0, 10));
      const Move move{kind == 0 ? Move::Kind::Rocket : kind == 1 ? Move::Kind::Bomb : Move::Kind::Tap, pos};
      const int before = Data().score;
      const int points = Sim::Play(board, move);
      GameCore::RequestPtr request;
      if (move.kind == Move::Kind::Rocket)
        request = std::make_shared<RocketPowerupCommand>(pos);
      else if (move.kind == Move::Kind::Bomb)
        request = std::make_shared<BombPowerupCommand>(pos);
      else
        request = std::make_shared<TapOnTileAction>(pos);
      const bool changed = hub.Process(request).isValid && Data().score != before;
      ASSERT_EQ(points >= 0, changed) << "step " << step;
      if (Data().stage != 0 || Data().GameState() != GameCore::GameState::Playing) {
        // The stage ended: no group was left, and the rules added the same bonus.
        EXPECT_FALSE(board.AnyGroup());
        EXPECT_EQ(Data().score - before, points + Sim::ClearBonus(board.TileCount()));
        break;
      }
      ASSERT_EQ(Data().score - before, std::max(points, 0));
      ASSERT_EQ(board, CompactBoard::From(Data())) << "step " << step;
    }
  }
}

}  // namespace
