#include "scene/BoardLayout.h"

namespace Tessel::GameScenes {

void BoardLayout::Configure(VisualHelper& helper) {
  helper.originalTileSize = {kOriginalTileSize, kOriginalTileSize};
  helper.tilePaddingEdge = kPaddingEdge;
  helper.tilePaddingEachOther = kPaddingEachOther;
  helper.tileOffsetY = kOffsetY;
  helper.tileBandTop = kBandTop;
}

}  // namespace Tessel::GameScenes
