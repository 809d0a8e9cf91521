#pragma once

#include <string>
#include <vector>

#include "rules/TilePos.h"

namespace Tessel {

// One step of a `tessel sim --actions` file.
struct SimAction {
  enum class Kind { Tap, Rocket, Bomb, Shuffle, ChangeColor, Continue } kind = Kind::Tap;
  TilePos pos;
  int newTypeId = 0;
};

// An actions file: a JSON array of {"type": ..., "col": c, "row": r[, "newTypeId": t]}; a tap at
// (-1, -1) deselects a powerup. Throws Platform::Json::ConfigError naming the file and the field.
std::vector<SimAction> ReadSimActions(const std::string& file);

}  // namespace Tessel
