/*
 * Builds boards from colour grids, and colour grids from text pictures, with -1 for an empty cell
 * in both, so Fill can take what FromPicture returns.
 */
#include "rules/BoardSetup.h"

#include <stdexcept>
#include <string>

namespace Tessel::BoardSetup {

void Fill(MainGameData& data, const ColourGrid& colours) {
  int id = 0;
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
      data.tiles[c][r].reset();
      // An empty cell uses up no id: if the first column starts 2, -1, 0, its tiles in rows 0 and
      // 2 get ids 0 and 1.
      if (colours[c][r] < 0) continue;
      auto tile = std::make_shared<Tile>(id++, colours[c][r]);
      tile->pos = TilePos(c, r);
      data.tiles[c][r] = std::move(tile);
    }
}

ColourGrid FromPicture(std::initializer_list<std::string_view> rowsTopFirst) {
  if (rowsTopFirst.size() > MainGameData::kBoardHeight) throw std::invalid_argument("more than 10 rows");
  ColourGrid grid;
  for (auto& column : grid) column.fill(-1);
  // Lines come top first, so three of them fill rows 2, 1 and 0 in that order.
  int row = static_cast<int>(rowsTopFirst.size()) - 1;
  for (std::string_view line : rowsTopFirst) {
    int col = 0;
    for (char ch : line) {
      if (ch == ' ') continue;
      if (col >= MainGameData::kBoardWidth) throw std::invalid_argument("more than 10 cells in a row");
      if (ch >= '0' && ch < '0' + kColorCount)
        grid[col][row] = ch - '0';
      else if (ch != '.' && ch != '_')
        throw std::invalid_argument(std::string("unknown cell '") + ch + "'");
      ++col;
    }
    --row;
  }
  return grid;
}

}  // namespace Tessel::BoardSetup
