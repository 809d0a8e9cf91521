#include "rules/BoardGroups.h"

#include <algorithm>
#include <array>

#include "rules/GameUtils.h"

namespace Tessel::BoardGroups {
namespace {

constexpr int kW = MainGameData::kBoardWidth;
constexpr int kH = MainGameData::kBoardHeight;
constexpr int kIdCount = kW * kH;

// Calls visit(tile) for the tiles beside p: left, right, below, above.
template <typename Visit>
void ForEachNeighbour(const MainGameData& data, TilePos p, Visit&& visit) {
  for (TilePos n : {TilePos(p.col - 1, p.row), TilePos(p.col + 1, p.row), TilePos(p.col, p.row - 1),
                    TilePos(p.col, p.row + 1)}) {
    if (!GameUtils::IsValidIndex(n.col, n.row)) continue;
    if (const TileRef& tile = data.tiles[n.col][n.row]) visit(tile);
  }
}

}  // namespace

std::vector<TileRef> GroupAt(const MainGameData& data, TilePos pos) {
  std::vector<TileRef> result;
  if (!GameUtils::IsValidIndex(pos.col, pos.row) || !data.tiles[pos.col][pos.row]) return result;
  const TileRef& reference = data.tiles[pos.col][pos.row];

  // Ids come from saved files and tools too; a bitset over the board's range plus a fallback keeps
  // an odd id from indexing out of bounds.
  std::array<bool, kIdCount> visited{};
  std::vector<int> visitedOther;
  std::vector<TileRef> next;
  std::vector<TileRef> level;

  auto visit = [&](const TileRef& tile) {
    if (tile->id >= 0 && tile->id < kIdCount) {
      if (visited[tile->id]) return;
      visited[tile->id] = true;
    } else {
      if (std::find(visitedOther.begin(), visitedOther.end(), tile->id) != visitedOther.end()) return;
      visitedOther.push_back(tile->id);
    }
    if (tile->Matches(*reference)) next.push_back(tile);
  };

  visit(reference);
  while (!next.empty()) {
    level.swap(next);
    next.clear();
    for (const TileRef& tile : level) {
      result.push_back(tile);
      ForEachNeighbour(data, tile->pos, visit);
    }
  }
  return result;
}

bool AnyGroup(const MainGameData& data) {
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r) {
      const TileRef& tile = data.tiles[c][r];
      if (!tile) continue;
      bool found = false;
      ForEachNeighbour(data, TilePos(c, r),
                       [&](const TileRef& other) { found = found || other->Matches(*tile); });
      if (found) return true;
    }
  return false;
}

namespace {

// Calls found(group) for every group of 2 or more, in the order of their first cells. Flood fills
// over cells on the stack: bots and tuning call this for every turn they play.
template <typename Found>
void ForEachGroup(const MainGameData& data, Found&& found) {
  std::array<std::array<bool, kH>, kW> seen{};
  std::array<TilePos, kIdCount> stack;
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r) {
      if (seen[c][r] || !data.tiles[c][r]) continue;
      const Tile& reference = *data.tiles[c][r];
      int size = 0, top = 0;
      seen[c][r] = true;
      stack[top++] = TilePos(c, r);
      while (top > 0) {
        const TilePos p = stack[--top];
        ++size;
        for (TilePos n : {TilePos(p.col - 1, p.row), TilePos(p.col + 1, p.row), TilePos(p.col, p.row - 1),
                          TilePos(p.col, p.row + 1)}) {
          if (!GameUtils::IsValidIndex(n.col, n.row) || seen[n.col][n.row]) continue;
          const TileRef& tile = data.tiles[n.col][n.row];
          if (!tile || !tile->Matches(reference)) continue;
          seen[n.col][n.row] = true;
          stack[top++] = n;
        }
      }
      if (size >= 2) found(Group{TilePos(c, r), size});
    }
}

}  // namespace

std::vector<Group> FindAll(const MainGameData& data) {
  std::vector<Group> groups;
  ForEachGroup(data, [&](const Group& g) { groups.push_back(g); });
  return groups;
}

std::optional<Group> Largest(const MainGameData& data) {
  std::optional<Group> best;
  ForEachGroup(data, [&](const Group& g) {
    if (!best || g.size > best->size) best = g;
  });
  return best;
}

}  // namespace Tessel::BoardGroups
