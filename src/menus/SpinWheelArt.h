#pragma once

#include "platform/math/PixelImage.h"

// The prize wheel's pictures, drawn at their display size: the face that turns, the rim and the cap
// that stay still over it.
namespace Tessel::SpinWheelArt {

// `segments` bright wedges, segment i centred i turns of 360 / segments degrees clockwise from the
// top, with white lines between them.
Platform::PixelImage Face(int diameter, int segments);
// A gold ring with two lights per segment, to lie over the face's edge; open in the middle.
Platform::PixelImage Rim(int diameter, int segments);
// The round cap over the centre.
Platform::PixelImage Hub(int diameter);

}  // namespace Tessel::SpinWheelArt
