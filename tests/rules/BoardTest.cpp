#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/random/Random.h"
#include "rules/BoardGroups.h"
#include "rules/GameUtils.h"
#include "rules/MainGameData.h"

namespace Tessel {
namespace {

TEST(BoardScoring, GroupScoreAndPerTileShares) {
  struct Case {
    int tiles, score, perTile;
  };
  for (const Case& c :
       {Case{1, 5, 5}, Case{2, 20, 10}, Case{3, 45, 15}, Case{10, 500, 50}, Case{100, 50000, 500}}) {
    // The score is five times the square of the tile count and a tile's share is five times the
    // count, so 3 tiles give 45 in shares of 15. The last check keeps the shares adding up to the
    // whole score.
    EXPECT_EQ(GameUtils::CalculateScore(c.tiles), c.score) << c.tiles;
    EXPECT_EQ(GameUtils::ScorePerTile(c.tiles), c.perTile) << c.tiles;
    EXPECT_EQ(c.tiles * GameUtils::ScorePerTile(c.tiles), GameUtils::CalculateScore(c.tiles)) << c.tiles;
  }
}

TEST(BoardGeometry, ValidIndexCoversExactlyTheTenByTenBoard) {
  struct Case {
    int c, r;
    bool valid;
  };
  // Both ends of each axis are tried: 0 and 9 are inside, -1 and 10 outside, and a bad column or
  // row alone is enough to refuse the cell.
  for (const Case& k : {Case{0, 0, true}, Case{9, 9, true}, Case{0, 9, true}, Case{-1, -1, false},
                        Case{-1, 0, false}, Case{0, -1, false}, Case{10, 0, false}, Case{0, 10, false}})
    EXPECT_EQ(GameUtils::IsValidIndex(k.c, k.r), k.valid) << k.c << "," << k.r;
}

TEST(BoardTime, MinutesAndSecondsUntilAnHourThenHours) {
  struct Case {
    int seconds;
    const char* text;
  };
  // The hour part appears at exactly 3600 seconds and does not wrap at a day: 3725 is 1 hour, 2
  // minutes and 5 seconds, and 360000 stays 100 hours.
  for (const Case& c : {Case{0, "00:00"}, Case{59, "00:59"}, Case{61, "01:01"}, Case{3599, "59:59"},
                        Case{3600, "01:00:00"}, Case{3725, "01:02:05"}, Case{360000, "100:00:00"}})
    EXPECT_EQ(GameUtils::TimeToString(c.seconds), c.text) << c.seconds;
}

TEST(BoardData, NewMatchDataStartsEmpty) {
  MainGameData data;
  EXPECT_EQ(data.Version(), 0);
  EXPECT_EQ(data.GameState(), GameCore::GameState::NotInitialized);
  EXPECT_TRUE(data.EventHistories().empty());
  EXPECT_TRUE(data.sprIndice.empty());
  EXPECT_TRUE(data.selectingTiles.empty());
  EXPECT_EQ(data.stage + data.score + data.lastScore + data.turn, 0);
  EXPECT_FALSE(data.isStageClear || data.isShowRandomGift);
  for (const auto& column : data.tiles)
    for (const auto& cell : column) EXPECT_EQ(cell, nullptr);
}

// What every dealt board must hold, whatever the random sequence.
void ExpectFullFairBoard(const MainGameData& data) {
  std::set<int> ids;
  int perColour[5] = {};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
      const TileRef& tile = data.tiles[c][r];
      // ASSERT leaves just this helper, before a null tile is dereferenced or a typeId outside 0
      // to 4 indexes perColour; the calling test goes on.
      ASSERT_NE(tile, nullptr) << c << "," << r;
      EXPECT_EQ(tile->pos, TilePos(c, r));
      ASSERT_GE(tile->typeId, 0);
      ASSERT_LT(tile->typeId, 5);
      // Ids are laid out by colour, so an id also tells its colour.
      EXPECT_EQ(tile->typeId, tile->id / 20) << "id " << tile->id;
      ++perColour[tile->typeId];
      EXPECT_TRUE(ids.insert(tile->id).second) << "duplicate id " << tile->id;
    }
  // 100 distinct ids with a lowest of 0 and a highest of 99 mean that each id in that range is
  // dealt exactly once.
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 99);
  for (int n : perColour) EXPECT_EQ(n, 20);
}

TEST(BoardRandomTiles, EveryDealIsFullAndFair) {
  MainGameData data;
  for (std::uint64_t seed : {1u, 2u, 77u, 123456u}) {
    Platform::SeededRandom random(seed);
    GameUtils::RandomTiles(data, random);
    ExpectFullFairBoard(data);
  }
}

TEST(BoardRandomTiles, ReplacesEveryTileAndTouchesNothingElse) {
  Platform::SeededRandom random(9);
  MainGameData data;
  data.stage = 3;
  data.score = 1234;
  data.turn = 2;
  data.sprIndice = {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}};
  // A part-empty board from an earlier stage, and a tile still referenced elsewhere.
  auto old = std::make_shared<Tile>(7, 0);
  data.tiles[0][0] = old;
  data.selectingTiles = {old};

  GameUtils::RandomTiles(data, random);

  ExpectFullFairBoard(data);
  for (const auto& column : data.tiles)
    for (const auto& cell : column) EXPECT_NE(cell, old);
  EXPECT_EQ(old->pos, TilePos(0, 0)) << "a dropped tile is left as it was";

  // A dealt tile held by someone else outlives the next deal.
  const TileRef kept = data.tiles[4][6];
  const int keptId = kept->id;
  GameUtils::RandomTiles(data, random);
  GameUtils::RandomTiles(data, random);
  EXPECT_EQ(kept->id, keptId);
  EXPECT_EQ(kept->pos, TilePos(4, 6));
  EXPECT_EQ(data.stage, 3);
  EXPECT_EQ(data.score, 1234);
  EXPECT_EQ(data.turn, 2);
  EXPECT_EQ(data.sprIndice.size(), 5u);
  EXPECT_EQ(data.sprIndice[0], 4);
}

TEST(BoardRandomTiles, DrawsFromTheRemainingTilesInTheirListOrder) {
  MainGameData data;
  // Always the first remaining tile: cells are filled column by column, bottom to top, in id order.
  Platform::ScriptedRandom scripted0(std::vector<int>{0});
  GameUtils::RandomTiles(data, scripted0);
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) EXPECT_EQ(data.tiles[c][r]->id, c * 10 + r);

  // Always the last remaining tile: the reverse order.
  Platform::ScriptedRandom scripted1(std::vector<int>{1000});
  GameUtils::RandomTiles(data, scripted1);
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) EXPECT_EQ(data.tiles[c][r]->id, 99 - (c * 10 + r));

  // Drawing index 1 and then always 0 takes id 1 first, then 0, 2, 3, ...
  Platform::ScriptedRandom scripted2(std::vector<int>{1, 0, 0});
  GameUtils::RandomTiles(data, scripted2);
  EXPECT_EQ(data.tiles[0][0]->id, 1);
  EXPECT_EQ(data.tiles[0][1]->id, 0);
  EXPECT_EQ(data.tiles[0][2]->id, 2);
}

}  // namespace
}  // namespace Tessel

namespace {

// Boards of few colours with holes, so that groups of every size and shape occur.
Tessel::MainGameData RandomBoard(std::mt19937& rng, int colours, int holePercent) {
  Tessel::MainGameData data;
  int id = 0;
  for (int c = 0; c < Tessel::MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < Tessel::MainGameData::kBoardHeight; ++r) {
      // Plain remainders of mt19937, whose sequence the C++ standard fixes, give the same boards
      // with each standard library. A hole uses up one draw but no id, so ids stay unique and
      // without gaps.
      if (static_cast<int>(rng() % 100) < holePercent) continue;
      auto tile = std::make_shared<Tessel::Tile>(id++, static_cast<int>(rng() % colours));
      tile->pos = Tessel::TilePos(c, r);
      data.tiles[c][r] = tile;
    }
  return data;
}

}  // namespace

TEST(BoardGroupsTest, AllGroupsAndTheLargestAgreeWithTheGroupOfEveryCell) {
  using Tessel::BoardGroups::Group;
  std::mt19937 rng(11);
  for (int colours : {1, 2, 3, 5})
    for (int holes : {0, 30, 70})
      for (int round = 0; round < 20; ++round) {
        const auto data = RandomBoard(rng, colours, holes);
        // The groups as the tap sees them, each found from its first cell.
        std::vector<Group> expected;
        std::set<int> seen;
        for (int c = 0; c < Tessel::MainGameData::kBoardWidth; ++c)
          for (int r = 0; r < Tessel::MainGameData::kBoardHeight; ++r) {
            if (!data.tiles[c][r] || seen.count(data.tiles[c][r]->id)) continue;
            const auto group = Tessel::BoardGroups::GroupAt(data, Tessel::TilePos(c, r));
            // Marking the whole group by tile id lets the scan enter it just once, at its first
            // cell in column order, bottom to top. FindAll has to report that same cell and the
            // same order of groups.
            for (const auto& tile : group) seen.insert(tile->id);
            if (group.size() >= 2)
              expected.push_back({Tessel::TilePos(c, r), static_cast<int>(group.size())});
          }
        const auto found = Tessel::BoardGroups::FindAll(data);
        ASSERT_EQ(found.size(), expected.size()) << colours << " colours, " << holes << "% holes";
        for (std::size_t i = 0; i < found.size(); ++i) {
          EXPECT_EQ(found[i].first, expected[i].first);
          EXPECT_EQ(found[i].size, expected[i].size);
        }
        const auto largest = Tessel::BoardGroups::Largest(data);
        ASSERT_EQ(largest.has_value(), !expected.empty());
        if (!largest) continue;
        // The list is not empty here, because the assertion above matched it to largest. The
        // strict comparison keeps the earlier of two equal groups: sizes 4, 6, 6 pick the second
        // entry.
        const Group* best = &expected.front();
        for (const Group& g : expected)
          if (g.size > best->size) best = &g;
        EXPECT_EQ(largest->first, best->first) << "ties go to the first found";
        EXPECT_EQ(largest->size, best->size);
      }
}
