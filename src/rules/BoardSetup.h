#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "rules/MainGameData.h"

namespace Tessel::BoardSetup {

// Colours by [column][row]; -1 is an empty cell.
using ColourGrid = std::array<std::array<int, MainGameData::kBoardHeight>, MainGameData::kBoardWidth>;

// Replaces the board with new tiles of these colours; ids run column by column, bottom to top,
// from 0, and every pos is its cell.
void Fill(MainGameData& data, const ColourGrid& colours);

// A picture of the lowest rows, top row first: '0' to '4' a colour, '.' or '_' an empty cell,
// spaces ignored. Rows above the picture are empty. Throws std::invalid_argument.
ColourGrid FromPicture(std::initializer_list<std::string_view> rowsTopFirst);

}  // namespace Tessel::BoardSetup
