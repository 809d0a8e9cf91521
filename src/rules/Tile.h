#pragma once

#include <memory>

#include "rules/TilePos.h"

namespace Tessel {

// Tiles come in this many colours, 0 to kColorCount - 1.
inline constexpr int kColorCount = 5;

// One tile of the board. Shared by identity: the board, selections, events and queued animations
// hold the same object, so a tile outlives a board that replaced it.
class Tile {
 public:
  Tile(int id, int typeId) : id(id), typeId(typeId) {}

  // Tiles of the same colour form groups.
  bool Matches(const Tile& other) const { return typeId == other.typeId; }

  // 0 to 99, unique on the board; also the index of the tile's view.
  int id;
  // The colour, 0 to kColorCount - 1.
  int typeId;
  // Kept equal to the cell the tile lies in by every rule that moves it.
  TilePos pos;
};

using TileRef = std::shared_ptr<Tile>;

}  // namespace Tessel
