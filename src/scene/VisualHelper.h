#pragma once

#include "platform/engine/Node.h"
#include "platform/math/Vector.h"
#include "rules/TilePos.h"
#include "scene/CameraAutoSize.h"

namespace Tessel {

// Lays the 10 x 10 board out in world space from the visible rectangle, and converts between cells
// and world points.
class VisualHelper final : public Platform::Engine::Component {
 public:
  GameCore::CameraAutoSize* cameraAutoSize = nullptr;
  Platform::Vector2 originalTileSize{1, 1};
  float tilePaddingEdge = 0;
  float tilePaddingEachOther = 0;
  float tileOffsetY = 0;
  // Distance from the top of the view down to the top of the band the board may use; when that band
  // (down to tileOffsetY) is taller than the board, the board is centred in it. 0 keeps the board
  // on its bottom offset.
  float tileBandTop = 0;

  void Calculate();
  // Centre of cell (c, r), z added to the board's z.
  Platform::Vector3 BoardPos(int c, int r, float z) const;
  // Off-board points give -1, or 10 and more: the receivers test the cell.
  TilePos BoardPosIndex(Platform::Vector2 touchPos) const;

  Platform::Vector2 TileSize() const { return _tileSize; }
  float TileScale() const { return _tileScale; }
  Platform::Vector3 TileScaleV3() const { return {_tileScale, _tileScale, _tileScale}; }
  Platform::Vector3 TileStartPos() const { return _tileStartPos; }

 private:
  Platform::Vector2 _tileSize{};
  float _tileScale = 1;
  Platform::Vector3 _tileStartPos{};
};

}  // namespace Tessel
