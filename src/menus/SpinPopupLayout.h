#pragma once

#include <vector>

#include "menus/SpinItems.h"
#include "platform/engine/Node.h"
#include "ui/UiLayout.h"

namespace Tessel {

class SpinPopupUI;

namespace SpinPopupLayout {

// The wheel with its segments, its counters and buttons, over the whole of `root`, hidden and clear.
SpinPopupUI* Build(UiLayout& l, Platform::Engine::Node* root, const std::vector<SpinItemConfig>& items);

}  // namespace SpinPopupLayout
}  // namespace Tessel
