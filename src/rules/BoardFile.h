#pragma once

#include <string>

#include "rules/BoardSetup.h"

namespace Tessel {

// A board file: {"tiles": [10 columns of 10 cells, bottom to top]}, each cell a colour from 0 to 4 or
// null for an empty cell. Throws Platform::Json::ConfigError naming the file and the field.
BoardSetup::ColourGrid ReadBoardFile(const std::string& file);

}  // namespace Tessel
