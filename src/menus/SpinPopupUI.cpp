#include "menus/SpinPopupUI.h"

#include <cmath>

#include "ads/VAD.h"
#include "core/SignalHub.h"
#include "platform/tween/Shortcuts.h"
#include "ui/CoinFlight.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

SpinPopupUI::SpinPopupUI(Parts parts, std::shared_ptr<Platform::IRandom> random)
    : _p(std::move(parts)), _random(std::move(random)) {
  if (_p.buttonSpin) _p.buttonSpin->onClick.AddListener([this] { OnSpinPressed(); });
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { Close(); });
  UpdatePowerupItem();
  if (_p.items.empty() || !_p.tfSpin || !_p.segmentTemplate) return;
  _stepAngle = 360.f / static_cast<float>(_p.items.size());
  // Kept beside the wheel rather than on it, so it stays unturned.
  if (Eng::Node* still = _p.tfSpin->Parent()) {
    _template = _p.segmentTemplate(still);
    _template->GetNode()->SetActive(false);
  }
  for (std::size_t i = 0; i < _p.items.size(); ++i) {
    SpinItemUI* item = _p.segmentTemplate(_p.tfSpin);
    item->GetNode()->SetLocalRotation(-static_cast<float>(i) * _stepAngle);
    item->SetSprite(_p.items[i].sprite);
    item->SetText(std::to_string(_p.items[i].quantity));
    item->GetNode()->SetActive(true);
    _itemUIs.push_back(item);
  }
  // Made for this popup's layout, which is done now.
  _p.segmentTemplate = nullptr;
}

// Gives the turn relative to the current pose, not a final angle. With k = 3, a step of 45, 5
// turns and a rotation of 100 it is 135 - 1800 - 100 = -1765; the wheel ends at -1665, the same
// pose as 135. Using floor also brings a negative rotation into 0 to 360: -90 counts as 270.
float SpinPopupUI::TurnAngle(int k, float stepAngle, int turns, float rotation) {
  const float z0 = rotation - 360.f * std::floor(rotation / 360.f);
  return static_cast<float>(k) * stepAngle - 360.f * static_cast<float>(turns) - z0;
}

void SpinPopupUI::UpdatePowerupItem() {
  const Wallet* wallet = UiCommon::WalletOrNull();
  UiCommon::SetTexts(_p.textPowerups, std::to_string(wallet ? wallet->Stock(PowerupType::ChangeColor) : 0));
}

void SpinPopupUI::Show(std::function<void()> onClosed) {
  _onClosed = std::move(onClosed);
  _open = true;
  GetNode()->SetActive(true);
  // The stock may have changed while the wheel was away (the stage chest pays change-colours too);
  // while a prize flies its counter catches up when it lands.
  if (!_spinning) UpdatePowerupItem();
  if (Eng::CanvasGroup* group = _p.canvasGroup) {
    // Stops a fade-out still running from Close, whose completion would hide the popup just shown.
    Tw::Tweens::Kill(group);
    group->blocksRaycasts = true;
    Tw::Fade(group, 1.f, kFadeSeconds);
  }
  if (!_spinning) StartButtonCheck();
}

// A second call during the fade is ignored, so the closing callback is not run twice. Without a
// canvas group the popup closes at once.
void SpinPopupUI::Close() {
  if (!_open) return;
  _open = false;
  auto closed = [this] {
    GetNode()->SetActive(false);
    StopButtonCheck();
    if (_onClosed) _onClosed();
  };
  Eng::CanvasGroup* group = _p.canvasGroup;
  if (!group) {
    closed();
    return;
  }
  // Nothing of a popup on its way out answers a touch.
  group->blocksRaycasts = false;
  Tw::Tweens::Kill(group);
  Tw::Fade(group, 0.f, kFadeSeconds)->OnComplete(closed);
}

// Stopping the previous routine first keeps a single polling loop running, however often this is
// called.
void SpinPopupUI::StartButtonCheck() {
  _routines.Stop(_buttonCheck);
  _buttonCheck = _routines.Start(CheckSpinButton());
}

void SpinPopupUI::StopButtonCheck() { _routines.Stop(_buttonCheck); }

// Has no end of its own and runs until it is stopped.
GameCore::Routine SpinPopupUI::CheckSpinButton() {
  for (;;) {
    if (_p.buttonSpin) _p.buttonSpin->interactable = VAD::IsRewardedReady();
    co_await GameCore::WaitForSeconds(kCheckSeconds);
  }
}

void SpinPopupUI::OnSpinPressed() {
  // While an advertisement shows it is no longer ready, so a second press shows no second one.
  if (!_open || _spinning || _itemUIs.empty() || !VAD::IsRewardedReady()) return;
  // The popup may be destroyed while the advertisement plays. The callback checks this before it
  // touches `this`. Spin does not ask for `_open`, so a reward earned still pays if the popup was
  // closed meanwhile.
  std::weak_ptr<bool> alive = _alive;
  VAD::ShowRewarded([this, alive](const std::string&, float) {
    if (!alive.expired()) Spin();
  });
}

void SpinPopupUI::Spin() {
  if (_spinning || _itemUIs.empty()) return;
  const int k = _random->Range(0, static_cast<int>(_itemUIs.size()));
  const SpinItem& prize = _p.items[static_cast<std::size_t>(k)];
  if (Wallet* wallet = UiCommon::WalletOrNull())
    wallet->Earn(prize.reward == SpinReward::Coin
                     ? Wallet::Earnings(prize.quantity)
                     : Wallet::Earnings(0, {{PowerupType::ChangeColor, prize.quantity}}),
                 Wallet::Announce::Later);
  const int turns = _random->Range(kMinTurns, kMaxTurns + 1);
  _spinning = true;
  _tickSegment = SegmentAtPointer();
  StopButtonCheck();
  if (_p.buttonSpin) _p.buttonSpin->interactable = false;
  // The prize is in the record already; the wheel turns once the ad is off the screen.
  std::weak_ptr<bool> alive = _alive;
  VAD::AfterRewardedClosed([this, alive, k, turns] {
    if (!alive.expired()) Turn(k, turns);
  });
}

void SpinPopupUI::Turn(int k, int turns) {
  SignalHub::Fire(SpinSignal{});
  const SpinItem& prize = _p.items[static_cast<std::size_t>(k)];
  // The same pose with the angle brought back into one turn, so it stays exact however many spins.
  const float z = _p.tfSpin->LocalRotation();
  _p.tfSpin->SetLocalRotation(z - 360.f * std::floor(z / 360.f));

  Eng::Node* popup = GetNode();
  const Platform::Vector3 from =
      _template ? _template->image()->GetNode()->Position() : _p.tfSpin->Position();
  Eng::Node* icon = CoinFlight::CopyImage(_itemUIs[static_cast<std::size_t>(k)]->image(), popup, from);
  icon->SetActive(false);
  Eng::Node* target = prize.reward == SpinReward::Coin ? _p.tfCoinIcon : _p.tfPowerUpIcon;

  // The pose was brought back into one turn: count segments from there.
  _tickSegment = SegmentAtPointer();
  auto seq = Tw::Tweens::NewSequence();
  auto turn =
      Tw::Rotate(_p.tfSpin, TurnAngle(k, _stepAngle, turns, _p.tfSpin->LocalRotation()), kTurnSeconds);
  turn->SetRelative().SetEase(Tw::Ease::OutQuad);
  seq->Append(turn);
  seq->AppendInterval(kStopSeconds);
  const SpinReward reward = prize.reward;
  seq->AppendCallback([this, icon, target, from, reward] {
    SignalHub::Fire(SpinCompletedSignal{});
    icon->SetActive(true);
    if (reward == SpinReward::Coin) SignalHub::Fire(CoinFlyingSignal{});
    const Platform::Vector3 to = target ? target->Position() : from;
    CoinFlight::Fly(icon, to - from, kFlightSeconds, kSwingSeconds,
                    [this, reward] { OnPrizeArrived(reward); });
  });
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

int SpinPopupUI::SegmentAtPointer() const {
  // Segment i is centred at i steps; its edges are half a step either side.
  return static_cast<int>(std::floor(_p.tfSpin->LocalRotation() / _stepAngle + 0.5f));
}

void SpinPopupUI::LateUpdate(float) {
  if (!_spinning || _stepAngle <= 0) return;
  const int segment = SegmentAtPointer();
  if (segment == _tickSegment) return;
  _tickSegment = segment;
  SignalHub::Fire(SpinTickSignal{});
}

void SpinPopupUI::OnPrizeArrived(SpinReward reward) {
  if (reward == SpinReward::Coin)
    Wallet::AnnounceCoins();
  else
    UpdatePowerupItem();
  _spinning = false;
  // A wheel closed meanwhile checks again when it is shown.
  if (_open) StartButtonCheck();
}

}  // namespace Tessel
