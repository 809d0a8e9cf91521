#include "ui/PowerupWidgetUI.h"

#include "core/SignalHub.h"
#include "ui/UiCommon.h"

namespace Tessel {

PowerupWidgetUI::PowerupWidgetUI(PowerupType type, std::vector<Platform::Engine::Text*> texts)
    : _type(type), _texts(std::move(texts)) {}

void PowerupWidgetUI::Start() {
  Refresh();
  // The flag keeps a repeated Start from binding the handler twice.
  if (!_bound) {
    GameCore::SignalHub::Bind(
        GameCore::SignalHandler<ItemUpdatedSignal>::From<&PowerupWidgetUI::OnItemUpdated>(this), false);
    _bound = true;
  }
}

void PowerupWidgetUI::OnDestroy() {
  if (!_bound) return;
  GameCore::SignalHub::Unbind(
      GameCore::SignalHandler<ItemUpdatedSignal>::From<&PowerupWidgetUI::OnItemUpdated>(this));
  _bound = false;
}

void PowerupWidgetUI::SetValue(int value) { UiCommon::SetTexts(_texts, std::to_string(value)); }

// Any powerup's change refreshes: the signal's type is not looked at.
void PowerupWidgetUI::OnItemUpdated(const ItemUpdatedSignal&) { Refresh(); }

void PowerupWidgetUI::Refresh() {
  const Wallet* wallet = UiCommon::WalletOrNull();
  SetValue(wallet ? wallet->Stock(_type) : 0);
}

}  // namespace Tessel
