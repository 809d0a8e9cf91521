#include "scene/VisualHelper.h"

#include <algorithm>

namespace Tessel {

void VisualHelper::Calculate() {
  if (!cameraAutoSize) return;
  const float W = cameraAutoSize->Width(), H = cameraAutoSize->Height();
  const float e = tilePaddingEdge, g = tilePaddingEachOther, o = tileOffsetY;
  const float sW = (W - 2 * e - 9 * g) / 10 / originalTileSize.x;
  // The row gaps are not taken off the height, as tuned layouts expect.
  const float sH = (H - o - 5) / 10 / originalTileSize.y;
  _tileScale = std::min(sW, sH);
  _tileSize = {_tileScale * originalTileSize.x, _tileScale * originalTileSize.y};
  const float dx = sW > sH ? (W - 10 * _tileSize.x - 9 * g - 2 * e) / 2 : 0;
  _tileStartPos = {cameraAutoSize->Left() + e + dx, cameraAutoSize->Bottom() + o, 0};
  if (tileBandTop > 0) {
    // Tall screens would otherwise leave a wide empty strip between the board and the top band.
    const float band = H - o - tileBandTop;
    const float board = 10 * _tileSize.y + 9 * g;
    if (band > board) _tileStartPos.y += (band - board) / 2;
  }
}

Platform::Vector3 VisualHelper::BoardPos(int c, int r, float z) const {
  const float g = tilePaddingEachOther;
  return {_tileStartPos.x + (g + _tileSize.x) * c + _tileSize.x / 2,
          _tileStartPos.y + (g + _tileSize.y) * r + _tileSize.y / 2, _tileStartPos.z + z};
}

TilePos VisualHelper::BoardPosIndex(Platform::Vector2 p) const {
  const float g = tilePaddingEachOther;
  float fx = (p.x - _tileStartPos.x) / (g + _tileSize.x);
  float fy = (p.y - _tileStartPos.y) / (g + _tileSize.y);
  // NaN and far-off points stay off the board without overflowing the conversion.
  fx = fx >= 0 ? std::min(fx, 1000.f) : -1;
  fy = fy >= 0 ? std::min(fy, 1000.f) : -1;
  return {static_cast<int>(fx), static_cast<int>(fy)};
}

}  // namespace Tessel
