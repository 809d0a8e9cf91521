/*
 * Turns a JSON board file into a colour grid, checking from the outside in: root, column list,
 * column, cell. A mismatch goes to Fail with its path and what was found.
 */
#include "rules/BoardFile.h"

#include <fmt/format.h>

#include "platform/json/ConfigReader.h"

namespace Tessel {

using Json = Platform::Json::Value;
using Platform::Json::ConfigReader;
using Platform::Json::Found;

BoardSetup::ColourGrid ReadBoardFile(const std::string& file) {
  const ConfigReader in(file);
  const Json root = in.ParseFile();
  if (!root.is_object() || !root.contains("tiles"))
    in.Fail("", "an object {\"tiles\": [10 columns of 10 cells]}", Found(root));
  const Json& tiles = root.at("tiles");
  // The count must match exactly, so a short list is an error, not a board with empty columns.
  if (!tiles.is_array() || tiles.size() != MainGameData::kBoardWidth)
    in.Fail("tiles", "10 columns", Found(tiles));
  BoardSetup::ColourGrid grid;
  for (int c = 0; c < MainGameData::kBoardWidth; ++c) {
    const Json& column = tiles[c];
    if (!column.is_array() || column.size() != MainGameData::kBoardHeight)
      in.Fail(Platform::Json::ElementPath("tiles", c), "a column of 10 cells", Found(column));
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
      const Json& cell = column[r];
      const auto colour = Platform::Json::WholeNumber(cell, 0, kColorCount - 1);
      if (!cell.is_null() && !colour)
        in.Fail(fmt::format("tiles[{}][{}]", c, r), "a colour from 0 to 4 or null", Found(cell));
      // A null cell passes the check above without a colour and is stored as -1, since 0 is a real
      // colour.
      grid[c][r] = colour.value_or(-1);
    }
  }
  return grid;
}

}  // namespace Tessel
