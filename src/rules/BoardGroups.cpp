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

// Calls found(group) for every group of 2 or more, in the order of their first cells. Flood fills a
// grid of colours with an empty rim on the stack: bots and tuning call this for every turn they play.
template <typename Found>
void ForEachGroup(const MainGameData& data, Found&& found) {
  constexpr int kStride = kH + 2;
  // `open`: a tile that no group has taken yet; the rim has none.
  std::array<int, (kW + 2) * kStride> colour{};
  std::array<bool, (kW + 2) * kStride> open{};
  auto cell = [](int c, int r) { return (c + 1) * kStride + r + 1; };
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r)
      if (const TileRef& tile = data.tiles[c][r]) {
        colour[cell(c, r)] = tile->typeId;
        open[cell(c, r)] = true;
      }
  std::array<int, kIdCount> stack;
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r) {
      const int start = cell(c, r);
      if (!open[start]) continue;
      const int type = colour[start];
      int size = 0, top = 0;
      open[start] = false;
      stack[top++] = start;
      while (top > 0) {
        const int at = stack[--top];
        ++size;
        for (int next : {at - kStride, at + kStride, at - 1, at + 1})
          if (open[next] && colour[next] == type) {
            open[next] = false;
            stack[top++] = next;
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
