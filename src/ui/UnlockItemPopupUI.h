#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Components.h"
#include "rules/PowerupType.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

struct UnlockItemData {
  PowerupType type = PowerupType::None;
  Platform::Engine::SpritePtr sprite;
  // The node holding that powerup's explanation.
  Platform::Engine::Node* infoGroup = nullptr;
};

// Announces a newly available powerup. Closing it settles the unlock in the player record: it is
// unlocked and its popup no longer owed.
class UnlockItemPopupUI : public BasePopupUI {
 public:
  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Image* imgPowerup = nullptr;
    std::vector<UnlockItemData> datas;
    Platform::Engine::Button* buttonClose = nullptr;
  };
  // Wires the close button to Hide.
  explicit UnlockItemPopupUI(Parts parts);

  void Show(PowerupType type, std::function<void()> onClosed);
  void Show() override { BasePopupUI::Show(); }
  // Settles the unlock, then calls onClosed. Only the first call after a Show counts.
  void Hide() override;

  PowerupType Type() const { return _type; }
  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
  std::function<void()> _onClosed;
  PowerupType _type = PowerupType::None;
};

}  // namespace Tessel
