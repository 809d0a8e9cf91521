#include "ui/BankrollUI.h"

#include "core/SignalHub.h"
#include "ui/UiCommon.h"

namespace Tessel {

BankrollUI::BankrollUI(std::vector<Platform::Engine::Text*> textCoins) : _textCoins(std::move(textCoins)) {}

void BankrollUI::Start() {
  Refresh();
  // A second Start writes the labels again but must not bind the handler twice.
  if (!_bound) {
    GameCore::SignalHub::Bind(
        GameCore::SignalHandler<BankrollUpdatedSignal>::From<&BankrollUI::OnBankrollUpdated>(this), false);
    _bound = true;
  }
}

void BankrollUI::OnDestroy() {
  if (!_bound) return;
  GameCore::SignalHub::Unbind(
      GameCore::SignalHandler<BankrollUpdatedSignal>::From<&BankrollUI::OnBankrollUpdated>(this));
  _bound = false;
}

void BankrollUI::SetCoin(int coin) { UiCommon::SetTexts(_textCoins, std::to_string(coin)); }

void BankrollUI::OnBankrollUpdated(const BankrollUpdatedSignal&) { Refresh(); }

void BankrollUI::Refresh() {
  const Wallet* wallet = UiCommon::WalletOrNull();
  SetCoin(wallet ? wallet->Coins() : 0);
}

}  // namespace Tessel
