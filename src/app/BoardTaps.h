#pragma once

#include "platform/math/Vector.h"
#include "rules/TilePos.h"
#include "scene/VisualHelper.h"

namespace Tessel {

// Where a finger taps the cell, in pixels of the 1080 x 1920 reference canvas (origin top left), on
// any screen shape. The helper's camera must be sized.
Platform::Vector2 CellTapPoint(const VisualHelper& helper, TilePos cell);

}  // namespace Tessel
