#include "sim/CompactBoard.h"

namespace Tessel::Sim {

int ClearBonus(int tilesLeft) {
  const int bonus = 2000 - 20 * tilesLeft * tilesLeft;
  return bonus > 0 ? bonus : 0;
}

CompactBoard CompactBoard::From(const MainGameData& data) {
  CompactBoard board;
  for (int c = 0; c < kWidth; ++c)
    for (int r = 0; r < kHeight; ++r)
      if (const TileRef& tile = data.tiles[c][r])
        board.cells[At(c, r)] = static_cast<std::int8_t>(tile->typeId);
  return board;
}

int CompactBoard::TileCount() const {
  int n = 0;
  for (auto v : cells) n += v != kEmpty;
  return n;
}

bool CompactBoard::AnyGroup() const {
  for (int c = 0; c < kWidth; ++c)
    for (int r = 0; r < kHeight; ++r) {
      const auto v = cells[At(c, r)];
      if (v == kEmpty) continue;
      if (c + 1 < kWidth && cells[At(c + 1, r)] == v) return true;
      if (r + 1 < kHeight && cells[At(c, r + 1)] == v) return true;
    }
  return false;
}

void CompactBoard::FindGroups(GroupList& groups) const {
  groups.count = 0;
  groups.label.fill(GroupList::kNone);
  std::array<std::uint8_t, kCells> stack;
  std::array<std::uint8_t, kCells> members;
  std::array<bool, kCells> seen{};
  for (int start = 0; start < kCells; ++start) {
    const auto colour = cells[start];
    if (colour == kEmpty || seen[start]) continue;
    int top = 0, size = 0;
    seen[start] = true;
    stack[top++] = static_cast<std::uint8_t>(start);
    while (top > 0) {
      const int at = stack[--top];
      members[size++] = static_cast<std::uint8_t>(at);
      const int c = at / kHeight, r = at % kHeight;
      auto push = [&](int next) {
        if (!seen[next] && cells[next] == colour) {
          seen[next] = true;
          stack[top++] = static_cast<std::uint8_t>(next);
        }
      };
      if (c > 0) push(at - kHeight);
      if (c + 1 < kWidth) push(at + kHeight);
      if (r > 0) push(at - 1);
      if (r + 1 < kHeight) push(at + 1);
    }
    if (size < 2) continue;
    const int label = groups.count++;
    for (int i = 0; i < size; ++i) groups.label[members[i]] = static_cast<std::uint8_t>(label);
    groups.first[label] = static_cast<std::uint8_t>(start);
    groups.size[label] = static_cast<std::uint8_t>(size);
    groups.colour[label] = colour;
  }
}

int CompactBoard::RemoveGroup(const GroupList& groups, int label) {
  for (int i = 0; i < kCells; ++i)
    if (groups.label[i] == label) cells[i] = kEmpty;
  Collapse();
  const int n = groups.size[label];
  return 5 * n * n;
}

int CompactBoard::Tap(TilePos pos) {
  if (pos.col < 0 || pos.col >= kWidth || pos.row < 0 || pos.row >= kHeight) return 0;
  GroupList groups;
  FindGroups(groups);
  const int label = groups.label[At(pos.col, pos.row)];
  if (label == GroupList::kNone) return 0;
  return RemoveGroup(groups, label);
}

bool CompactBoard::Rocket(TilePos pos) {
  if (pos.col < 0 || pos.col >= kWidth || pos.row < 0 || pos.row >= kHeight) return false;
  if (cells[At(pos.col, pos.row)] == kEmpty) return false;
  for (int r = 0; r < kHeight; ++r) cells[At(pos.col, r)] = kEmpty;
  Collapse();
  return true;
}

bool CompactBoard::Bomb(TilePos pos) {
  if (pos.col < 0 || pos.col >= kWidth || pos.row < 0 || pos.row >= kHeight) return false;
  if (cells[At(pos.col, pos.row)] == kEmpty) return false;
  for (int c = pos.col - 1; c <= pos.col + 1; ++c)
    for (int r = pos.row - 1; r <= pos.row + 1; ++r)
      if (c >= 0 && c < kWidth && r >= 0 && r < kHeight) cells[At(c, r)] = kEmpty;
  Collapse();
  return true;
}

void CompactBoard::Collapse() {
  int to = 0;
  for (int c = 0; c < kWidth; ++c) {
    int row = 0;
    for (int r = 0; r < kHeight; ++r)
      if (const auto v = cells[At(c, r)]; v != kEmpty) cells[At(to, row++)] = v;
    // A column that keeps a tile takes the next place from the left; an empty one gives its place up.
    if (row > 0) {
      for (int r = row; r < kHeight; ++r) cells[At(to, r)] = kEmpty;
      ++to;
    }
  }
  for (int i = At(to, 0); i < kCells; ++i) cells[i] = kEmpty;
}

}  // namespace Tessel::Sim
