/*
 * Names two tile states and fixes their values at 0 and 1.
 */
#pragma once

namespace Tessel {

enum class TileState : int { Active = 0, Destroy = 1 };

}  // namespace Tessel
