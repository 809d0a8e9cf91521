#include "rules/GameUtils.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/random/Random.h"

namespace Tessel::GameUtils {
namespace {

constexpr int kTilesPerColour = 20;
constexpr int kTileCount = MainGameData::kBoardWidth * MainGameData::kBoardHeight;
static_assert(kColorCount * kTilesPerColour == kTileCount);

// Two digits at least, the sign in front of them.
std::string TwoDigits(long long value) {
  return value < 0 ? fmt::format("-{:02d}", -value) : fmt::format("{:02d}", value);
}

// Twenty tiles of each colour, ids by colour: t * 20 + 0 to t * 20 + 19.
template <std::size_t... Id>
std::array<Tile, sizeof...(Id)> FreshTiles(std::index_sequence<Id...>) {
  return {Tile(static_cast<int>(Id), static_cast<int>(Id) / kTilesPerColour)...};
}

}  // namespace

int CalculateScore(int totalTile) { return 5 * totalTile * totalTile; }

int ScorePerTile(int totalTile) { return 5 * totalTile; }

bool IsValidIndex(int c, int r) {
  return c >= 0 && c < MainGameData::kBoardWidth && r >= 0 && r < MainGameData::kBoardHeight;
}

std::string TimeToString(int time) {
  const int hours = time / 3600;
  const int minutes = time / 60 - hours * 60;
  const int seconds = time % 60;
  if (hours > 0) return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
  return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

void RandomTiles(MainGameData& gameData, Platform::IRandom& random) {
  // One allocation for the whole deal: every tile shares the block's lifetime, so a tile kept by an
  // event or an animation stays valid after the board moves on.
  auto block =
      std::make_shared<std::array<Tile, kTileCount>>(FreshTiles(std::make_index_sequence<kTileCount>()));

  // Ids still in the list, in list order; drawing removes one and keeps the order of the rest, so a
  // given random sequence always deals the same board.
  std::array<std::uint8_t, kTileCount> pool;
  for (int id = 0; id < kTileCount; ++id) pool[id] = static_cast<std::uint8_t>(id);

  int remaining = kTileCount;
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
      const int drawn = random.Range(0, remaining);
      const int id = pool[drawn];
      std::memmove(pool.data() + drawn, pool.data() + drawn + 1,
                   static_cast<std::size_t>(remaining - drawn - 1));
      --remaining;
      Tile& tile = (*block)[id];
      tile.pos = TilePos(c, r);
      gameData.tiles[c][r] = TileRef(block, &tile);
    }
}

}  // namespace Tessel::GameUtils
