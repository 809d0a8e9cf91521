#pragma once

#include "platform/math/Vector.h"
#include "scene/BoardLayout.h"
#include "scene/CameraAutoSize.h"
#include "scene/VisualHelper.h"

namespace E2e {

// Where cell (col, row)'s centre is on the 1080 × 1920 reference canvas of a 9:16 screen, origin top
// left (where script taps go): the view is 10.8 × 19.2 world units of 100 canvas pixels each.
inline Platform::Vector2 CellOnCanvas(int col, int row) {
  GameCore::CameraAutoSize sizer(nullptr);
  sizer.Fit(9.f / 16);
  Tessel::VisualHelper helper;
  helper.cameraAutoSize = &sizer;
  Tessel::GameScenes::BoardLayout::Configure(helper);
  helper.Calculate();
  const auto p = helper.BoardPos(col, row, 0);
  return {(p.x - sizer.Left()) * 100, (sizer.Top() - p.y) * 100};
}

}  // namespace E2e
