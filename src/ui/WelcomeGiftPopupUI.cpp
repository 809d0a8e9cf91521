#include "ui/WelcomeGiftPopupUI.h"

#include <fmt/format.h>

#include "core/SignalHub.h"
#include "platform/tween/Shortcuts.h"
#include "ui/CoinFlight.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

WelcomeGiftPopupUI::WelcomeGiftPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(parts) {
  if (_p.btnClaim) _p.btnClaim->onClick.AddListener([this] { Claim(); });
}

void WelcomeGiftPopupUI::Show(int quantity) {
  BasePopupUI::Show();
  UiCommon::SetTexts(_p.textQuantities, fmt::format("+{}", quantity));
  if (_p.btnClaim) _p.btnClaim->interactable = true;
  UserData* user = UiCommon::PlayerRecordOrNull();
  Wallet* wallet = UiCommon::WalletOrNull();
  if (user && wallet) {
    // The flag is saved with the coins.
    user->receiveWelcomeGift = true;
    wallet->Earn(quantity, Wallet::Announce::Later);
  }
}

void WelcomeGiftPopupUI::Claim() {
  // The coins are already in the record; a second press must not start a second flight.
  if (!_p.btnClaim || !_p.btnClaim->interactable) return;
  _p.btnClaim->interactable = false;
  SignalHub::Fire(CoinFlyingSignal{});
  Platform::Engine::Node* popup = GetNode();
  auto seq = Tw::Tweens::NewSequence();
  if (_p.coinTarget && _p.startPosition) {
    const Platform::Vector3 from = _p.startPosition->Position();
    const Platform::Vector3 moveBy = _p.coinTarget->GetNode()->Position() - from;
    const Platform::Engine::Image* coin = _p.coinTarget;
    for (int k = 0; k < kCoins; ++k)
      seq->InsertCallback(kCoinInterval * static_cast<float>(k), [coin, popup, from, moveBy] {
        CoinFlight::Fly(CoinFlight::CopyImage(coin, popup, from), moveBy, kFlightSeconds, kFlightSeconds / 2);
      });
  }
  seq->InsertCallback(kCoinInterval * (kCoins - 1) + 0.75f, &Wallet::AnnounceCoins);
  seq->InsertCallback(kCoinInterval * (kCoins - 1) + 2.0f, [this] { Hide(); });
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

}  // namespace Tessel
