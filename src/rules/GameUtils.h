#pragma once

#include <string>

#include "platform/random/Random.h"
#include "rules/MainGameData.h"

// A namespace rather than a class, so the presentation layer can add its own GameUtils functions
// in its own headers.
namespace Tessel::GameUtils {

// Points for removing a group of totalTile tiles: 5 * n^2.
int CalculateScore(int totalTile);
// The share shown on each removed tile, so that n shares add up to CalculateScore(n).
int ScorePerTile(int totalTile);
// A cell on the 10 x 10 board.
bool IsValidIndex(int c, int r);
// "mm:ss", or "hh:mm:ss" from one hour on.
std::string TimeToString(int time);
// Deals a fresh board: twenty tiles of each colour with ids 0 to 99, placed at random. Only the
// tiles change.
void RandomTiles(MainGameData& gameData, Platform::IRandom& random);

}  // namespace Tessel::GameUtils
