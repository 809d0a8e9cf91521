#pragma once

#include <optional>
#include <vector>

#include "rules/MainGameData.h"
#include "rules/TilePos.h"

namespace Tessel::BoardGroups {

struct Group {
  // The group's first cell, column by column and bottom to top.
  TilePos first;
  int size = 0;
};

// Every group of 2 or more same-coloured tiles, in the order of their first cells. For bots and
// tuning; the tap rule itself finds one group at a time.
std::vector<Group> FindAll(const MainGameData& data);
// The largest group, ties to the first found; none when no move is left.
std::optional<Group> Largest(const MainGameData& data);

}  // namespace Tessel::BoardGroups
