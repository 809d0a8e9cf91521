#pragma once

namespace Tessel {

// A cell of the board: column 0 is the leftmost, row 0 the bottom.
struct TilePos {
  int col = 0;
  int row = 0;

  constexpr TilePos() = default;
  constexpr TilePos(int c, int r) : col(c), row(r) {}

  friend constexpr bool operator==(const TilePos&, const TilePos&) = default;
};

}  // namespace Tessel
