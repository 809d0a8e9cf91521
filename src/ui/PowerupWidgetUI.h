#pragma once

#include <vector>

#include "platform/engine/Components.h"
#include "rules/GameSignals.h"
#include "rules/PowerupType.h"

namespace Tessel {

// The stock of one powerup, shown in menus and popups; follows ItemUpdatedSignal of any type.
class PowerupWidgetUI : public Platform::Engine::Component {
 public:
  PowerupWidgetUI(PowerupType type, std::vector<Platform::Engine::Text*> texts);

  void Start() override;
  void OnDestroy() override;

  void SetValue(int value);
  PowerupType Type() const { return _type; }

 private:
  void OnItemUpdated(const ItemUpdatedSignal& signal);
  void Refresh();

  PowerupType _type;
  std::vector<Platform::Engine::Text*> _texts;
  bool _bound = false;
};

}  // namespace Tessel
