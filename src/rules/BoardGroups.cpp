#include "rules/BoardGroups.h"

#include <array>

namespace Tessel::BoardGroups {

std::vector<Group> FindAll(const MainGameData& data) {
  constexpr int kW = MainGameData::kBoardWidth;
  constexpr int kH = MainGameData::kBoardHeight;
  std::array<std::array<bool, kH>, kW> seen{};
  std::array<TilePos, kW * kH> stack;
  std::vector<Group> groups;
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r) {
      if (seen[c][r] || !data.tiles[c][r]) continue;
      const int colour = data.tiles[c][r]->typeId;
      int size = 0;
      int top = 0;
      stack[top++] = TilePos(c, r);
      seen[c][r] = true;
      while (top > 0) {
        const TilePos p = stack[--top];
        ++size;
        const TilePos next[] = {
            {p.col - 1, p.row}, {p.col + 1, p.row}, {p.col, p.row - 1}, {p.col, p.row + 1}};
        for (TilePos n : next) {
          if (n.col < 0 || n.col >= kW || n.row < 0 || n.row >= kH || seen[n.col][n.row]) continue;
          const TileRef& t = data.tiles[n.col][n.row];
          if (!t || t->typeId != colour) continue;
          seen[n.col][n.row] = true;
          stack[top++] = n;
        }
      }
      if (size >= 2) groups.push_back({TilePos(c, r), size});
    }
  return groups;
}

std::optional<Group> Largest(const MainGameData& data) {
  const auto groups = FindAll(data);
  if (groups.empty()) return std::nullopt;
  const Group* best = &groups.front();
  for (const Group& g : groups)
    if (g.size > best->size) best = &g;
  return *best;
}

}  // namespace Tessel::BoardGroups
