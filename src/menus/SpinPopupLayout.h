#pragma once

#include <memory>
#include <vector>

#include "menus/SpinItems.h"
#include "platform/engine/Node.h"
#include "platform/random/Random.h"
#include "ui/UiLayout.h"

namespace Tessel {

class SpinPopupUI;

namespace SpinPopupLayout {

// The wheel with its segments, its counters and buttons, over the whole of `root`, hidden and clear;
// `random` draws the prizes.
SpinPopupUI* Build(UiLayout& l, Platform::Engine::Node* root, const std::vector<SpinItemConfig>& items,
                   std::shared_ptr<Platform::IRandom> random);

}  // namespace SpinPopupLayout
}  // namespace Tessel
