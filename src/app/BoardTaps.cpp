#include "app/BoardTaps.h"

#include "scene/CameraAutoSize.h"

namespace Tessel {

Platform::Vector2 CellTapPoint(const VisualHelper& helper, TilePos cell) {
  constexpr float kReferenceWidth = 1080;
  constexpr float kReferenceHeight = 1920;
  // The camera covers the screen, and reference pixels stretch over the screen whatever its
  // shape: the cell's place in the camera's view is its place in reference pixels.
  const auto world = helper.BoardPos(cell.col, cell.row, 0);
  const GameCore::CameraAutoSize& view = *helper.cameraAutoSize;
  return {(world.x - view.Left()) / view.Width() * kReferenceWidth,
          (view.Top() - world.y) / view.Height() * kReferenceHeight};
}

}  // namespace Tessel
