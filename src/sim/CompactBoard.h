#pragma once

#include <array>
#include <cstdint>

#include "rules/MainGameData.h"
#include "rules/TilePos.h"

// A board of colours alone, small enough to copy for every try of a search. It follows the rules'
// removal, collapse and powerups exactly, so a sequence found on it plays the same on the real board.
namespace Tessel::Sim {

inline constexpr int kWidth = MainGameData::kBoardWidth;
inline constexpr int kHeight = MainGameData::kBoardHeight;
inline constexpr int kCells = kWidth * kHeight;
inline constexpr std::int8_t kEmpty = -1;

// What a stage ending with this many tiles left adds: 2000 - 20 n², only when positive.
int ClearBonus(int tilesLeft);

// The groups of 2 or more of one board: a label for every cell and, per label, its first cell
// (column by column, bottom to top), size and colour.
struct GroupList {
  static constexpr std::uint8_t kNone = 0xff;
  int count = 0;
  std::array<std::uint8_t, kCells> label;
  std::array<std::uint8_t, kCells / 2> first;
  std::array<std::uint8_t, kCells / 2> size;
  std::array<std::int8_t, kCells / 2> colour;
};

class CompactBoard {
 public:
  // Cell index of (c, r).
  static constexpr int At(int c, int r) { return c * kHeight + r; }
  static constexpr TilePos PosOf(int cell) { return TilePos(cell / kHeight, cell % kHeight); }

  CompactBoard() { cells.fill(kEmpty); }
  static CompactBoard From(const MainGameData& data);

  std::int8_t Colour(int c, int r) const { return cells[At(c, r)]; }
  int TileCount() const;
  bool AnyGroup() const;
  void FindGroups(GroupList& groups) const;

  // Removes the group with this label and collapses; returns the points it scores.
  int RemoveGroup(const GroupList& groups, int label);
  // The tap on cell pos: the points scored, 0 (and nothing changed) without a group there.
  int Tap(TilePos pos);
  // Rocket and bomb as the rules play them: a flat 20 points; false on an empty or off-board cell.
  bool Rocket(TilePos pos);
  bool Bomb(TilePos pos);

  friend bool operator==(const CompactBoard&, const CompactBoard&) = default;

  // [column][row] flattened; kEmpty for an empty cell.
  std::array<std::int8_t, kCells> cells;

 private:
  void Collapse();
};

}  // namespace Tessel::Sim
