#include "ui/LevelUpRewardPopups.h"

#include "ads/VAD.h"
#include "core/SignalHub.h"
#include "platform/tween/Shortcuts.h"
#include "ui/BasePopupUI.h"
#include "ui/CoinFlight.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

namespace {
constexpr float kDuration = BasePopupUI::kDuration;
constexpr float kCoverAlpha = BasePopupUI::kCoverAlpha;
}  // namespace

// ---- Choosing a box --------------------------------------------------------------------------

LevelUpChooseRewardPopupUI::LevelUpChooseRewardPopupUI(Parts parts) : _p(std::move(parts)) {
  for (Eng::CanvasGroup* gift : _p.gifts)
    if (auto* button = gift->GetNode()->GetComponent<Eng::Button>())
      button->onClick.AddListener([this] { OnGiftPressed(); });
}

void LevelUpChooseRewardPopupUI::Show(std::function<void()> onGiftSelected) {
  _onGiftSelected = std::move(onGiftSelected);
  Eng::Node* popup = GetNode();
  popup->SetActive(true);
  Tw::Tweens::Kill(popup);
  if (_p.imgCover) {
    Tw::Tweens::Kill(_p.imgCover);
    _p.imgCover->color = {0, 0, 0, 0};
  }
  for (Eng::Text* t : _p.texts) {
    Tw::Tweens::Kill(t);
    t->SetAlpha(0);
  }
  auto seq = Tw::Tweens::NewSequence();
  if (_p.imgCover) seq->Insert(0, Tw::Fade(_p.imgCover, kCoverAlpha, kDuration));
  float at = 0.5f;
  for (Eng::CanvasGroup* gift : _p.gifts) {
    Eng::Node* n = gift->GetNode();
    Tw::Tweens::Kill(n);
    Tw::Tweens::Kill(gift);
    const Platform::Vector3 p = n->Position();
    n->SetPosition({p.x, 3.5f, p.z});
    n->SetLocalRotation(0);
    gift->SetAlpha(0);
    Tw::Rotate(n, -10, 1.5f)->SetLoops(-1, Tw::LoopType::Yoyo);
    seq->Insert(at, Tw::Fade(gift, 1.f, 0.5f));
    seq->Insert(at, Tw::MoveY(n, 0.f, 0.5f));
    seq->InsertCallback(at, [] { SignalHub::Fire(GiftFallSignal{}); });
    at += 0.25f;
  }
  for (Eng::Text* t : _p.texts) seq->Insert(at, Tw::Fade(t, 1.f, 0.25f));
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

void LevelUpChooseRewardPopupUI::OnGiftPressed() {
  // Two boxes pressed in one frame open one gift.
  if (!_onGiftSelected) return;
  SignalHub::Fire(GiftOpenSignal{});
  auto selected = std::move(_onGiftSelected);
  _onGiftSelected = nullptr;
  selected();
  Eng::Node* popup = GetNode();
  Tw::Tweens::Kill(popup);
  for (Eng::CanvasGroup* gift : _p.gifts) Tw::Tweens::Kill(gift->GetNode());
  popup->SetActive(false);
}

// ---- Paying the gift ---------------------------------------------------------------------------

LevelUpRewardPopupUI::LevelUpRewardPopupUI(Parts parts, std::shared_ptr<const LevelConfig> levelConfig,
                                           std::shared_ptr<Platform::IRandom> random)
    : _p(std::move(parts)), _levelConfig(std::move(levelConfig)), _random(std::move(random)) {
  if (_p.buttonX1) _p.buttonX1->onClick.AddListener([this] { OnReceiveReward(); });
  if (_p.buttonX2) _p.buttonX2->onClick.AddListener([this] { OnReceiveX2Reward(); });
}

void LevelUpRewardPopupUI::SetButtons(bool interactable) {
  if (_p.buttonX1) _p.buttonX1->interactable = interactable;
  if (_p.buttonX2) _p.buttonX2->interactable = interactable && VAD::IsRewardedReady();
}

void LevelUpRewardPopupUI::Show() {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  const int step = user ? user->currentRandomStep : 0;
  const int maxCoin = _levelConfig ? _levelConfig->randomRewardConfig.maxCoin : 0;
  _randomCoin = _levelConfig ? _levelConfig->GetRandomCoin(*_random) : 0;
  _paid = false;
  UiCommon::SetTexts(_p.textTopCoins, std::to_string(_randomCoin));
  UiCommon::SetTexts(_p.textCoins, std::to_string(_randomCoin));
  UiCommon::SetTexts(_p.textMaxCoins, std::to_string(maxCoin));
  UiCommon::SetTexts(_p.textX2Coins, std::to_string(step == kMaxStep ? maxCoin : 2 * _randomCoin));
  SetButtons(true);

  Eng::Node* popup = GetNode();
  popup->SetActive(true);
  Tw::Tweens::Kill(popup);
  if (_p.sliderProgress) _p.sliderProgress->SetValue(static_cast<float>(step) / (kMaxStep + 1));
  if (_p.imgCover) {
    Tw::Tweens::Kill(_p.imgCover);
    _p.imgCover->color = {0, 0, 0, kCoverAlpha};
  }
  if (_p.transformPanel) {
    Tw::Tweens::Kill(_p.transformPanel);
    _p.transformPanel->SetLocalScale({0, 0, 0});
    Tw::Scale(_p.transformPanel, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
  }
}

void LevelUpRewardPopupUI::OnReceiveReward() {
  Wallet* wallet = UiCommon::WalletOrNull();
  if (_paid || !wallet) return;
  _paid = true;
  SetButtons(false);
  wallet->Earn(_randomCoin, Wallet::Announce::Later);
  SignalHub::Fire(CoinFlyingSignal{});
  FlyCoins(_p.imageCoin, 1.2f);
}

void LevelUpRewardPopupUI::OnReceiveX2Reward() {
  // While the advertisement shows it is no longer ready, so a second press shows no second one.
  if (_paid || !VAD::IsRewardedReady()) return;
  // Closed early or failed: the callback never comes, nothing is paid and X1 stays available.
  std::weak_ptr<bool> alive = _alive;
  VAD::ShowRewarded([this, alive](const std::string&, float) {
    if (!alive.expired()) OnRewardedAdsCompleted();
  });
}

void LevelUpRewardPopupUI::OnRewardedAdsCompleted() {
  UserData* user = UiCommon::PlayerRecordOrNull();
  Wallet* wallet = UiCommon::WalletOrNull();
  if (_paid || !user || !wallet) return;
  _paid = true;
  SetButtons(false);
  SignalHub::Fire(LevelUpRewardAdSignal{});
  int coins = 2 * _randomCoin;
  // The step is saved with the coins.
  if (user->currentRandomStep >= kMaxStep) {
    coins = _levelConfig ? _levelConfig->randomRewardConfig.maxCoin : 0;
    user->currentRandomStep = 0;
  } else {
    ++user->currentRandomStep;
  }
  wallet->Earn(coins, Wallet::Announce::Later);
  // Paid now; the coins fly once the ad is off the screen, where the player sees them.
  std::weak_ptr<bool> alive = _alive;
  VAD::AfterRewardedClosed([this, alive] {
    if (alive.expired()) {
      Wallet::AnnounceCoins();
      return;
    }
    SignalHub::Fire(CoinFlyingSignal{});
    FlyCoins(_p.imageCoinX2, 1);
  });
}

void LevelUpRewardPopupUI::FlyCoins(const Eng::Image* coin, float scale) {
  Eng::Node* popup = GetNode();
  auto seq = Tw::Tweens::NewSequence();
  if (coin && _p.imageTargetCoin) {
    Eng::Node* parent = _p.transformPanel ? _p.transformPanel : popup;
    Eng::Node* target = _p.imageTargetCoin;
    for (int k = 0; k < kCoins; ++k)
      seq->InsertCallback(kCoinInterval * static_cast<float>(k), [coin, parent, target, scale] {
        const Platform::Vector3 from = coin->GetNode()->Position();
        Eng::Node* copy = CoinFlight::CopyImage(coin, parent, from);
        copy->SetLocalScale({scale, scale, 1});
        CoinFlight::Fly(copy, target->Position() - from, kFlightSeconds, kFlightSeconds / 2);
      });
  }
  const float last = kCoinInterval * (kCoins - 1) + kFlightSeconds;
  seq->InsertCallback(last, &Wallet::AnnounceCoins);
  seq->InsertCallback(last + 1, [this] { Hide(); });
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

void LevelUpRewardPopupUI::Hide() {
  Eng::Node* popup = GetNode();
  if (_p.imgCover) {
    Tw::Tweens::Kill(_p.imgCover);
    Tw::Fade(_p.imgCover, 0.f, kDuration);
  }
  if (!_p.transformPanel) {
    popup->SetActive(false);
    return;
  }
  Tw::Tweens::Kill(_p.transformPanel);
  Tw::Scale(_p.transformPanel, 0.f, kDuration)->SetEase(Tw::Ease::InBack).OnComplete([popup] {
    popup->SetActive(false);
  });
}

}  // namespace Tessel
