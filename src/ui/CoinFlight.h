#pragma once

#include <functional>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/math/Vector.h"

// Pictures that fly from a reward to its counter: copies of an image, moved in world units.
namespace Tessel::CoinFlight {

// A copy of `source`'s picture and size at world position `at`, unrotated, under `parent`.
Platform::Engine::Node* CopyImage(const Platform::Engine::Image* source, Platform::Engine::Node* parent,
                                  Platform::Vector3 at);

// Moves `copy` by `moveBy` over `seconds`; with `swingSeconds` above 0 it also swings 1.25 units to
// the left and back meanwhile. When the move ends `onArrive` runs (if set) and the copy is destroyed.
void Fly(Platform::Engine::Node* copy, Platform::Vector3 moveBy, float seconds, float swingSeconds,
         std::function<void()> onArrive = {});

}  // namespace Tessel::CoinFlight
