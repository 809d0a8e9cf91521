#pragma once

#include <optional>
#include <vector>

#include "rules/MainGameData.h"
#include "rules/TilePos.h"

// The board's same-coloured groups: orthogonally connected tiles of one colour.
namespace Tessel::BoardGroups {

struct Group {
  // The group's first cell, column by column and bottom to top.
  TilePos first;
  int size = 0;
};

// The group that holds the tile in cell pos, breadth first by levels from that tile, each tile's
// neighbours taken left, right, below, above: the order in which a removed group is shown. A lone
// tile is a group of one; an empty or off-board cell gives none. Tiles are told apart by id.
std::vector<TileRef> GroupAt(const MainGameData& data, TilePos pos);
// Whether some tile has a neighbour of its colour: a move is left.
bool AnyGroup(const MainGameData& data);
// Every group of 2 or more tiles, in the order of their first cells. For bots and tuning.
std::vector<Group> FindAll(const MainGameData& data);
// The largest group, ties to the first found; none when no move is left.
std::optional<Group> Largest(const MainGameData& data);

}  // namespace Tessel::BoardGroups
