#include "ui/StageRewardPopupUI.h"

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "platform/log/Log.h"
#include "platform/tween/Shortcuts.h"
#include "ui/CoinFlight.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

namespace {
void SetShown(Eng::Component* c, bool shown) {
  if (c) c->GetNode()->SetActive(shown);
}

bool Unlocked(const UserData* user, PowerupType type) {
  if (!user) return false;
  const auto it = user->powerupUnlocked.find(type);
  return it != user->powerupUnlocked.end() && it->second;
}

constexpr PowerupType kRowPowerups[StageRewardPopupUI::kRows] = {PowerupType::None, PowerupType::ChangeColor,
                                                                 PowerupType::Rocket};
}  // namespace

void StageRewardItemUI::SetValue(int value) { UiCommon::SetTexts(_texts, std::to_string(value)); }

StageRewardPopupUI::StageRewardPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(parts) {
  if (_p.buttonOpen) _p.buttonOpen->onClick.AddListener([this] { OnOpenPressed(); });
  if (_p.buttonClaim) _p.buttonClaim->onClick.AddListener([this] { OnClaimRequest(); });
  for (Eng::CanvasGroup* g : Counters()) _counterXs.push_back(g->GetNode()->Rect().anchoredPosition.x);
}

void StageRewardPopupUI::CentreCounters() {
  std::vector<Eng::Node*> shown;
  for (Eng::CanvasGroup* g : Counters())
    if (g->GetNode()->ActiveSelf()) shown.push_back(g->GetNode());
  if (_counterXs.size() < 2 || shown.empty()) return;
  // The places of all three, shared out evenly about their middle among those shown.
  const float step = _counterXs[1] - _counterXs[0];
  const float middle = (_counterXs.front() + _counterXs.back()) / 2;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto& rect = shown[i]->Rect();
    rect.anchoredPosition.x =
        middle + (static_cast<float>(i) - static_cast<float>(shown.size() - 1) / 2) * step;
  }
}

std::vector<Eng::CanvasGroup*> StageRewardPopupUI::Counters() const {
  std::vector<Eng::CanvasGroup*> out;
  for (Eng::CanvasGroup* g : {_p.bankrollUI, _p.widgetChangeColor, _p.widgetRocket})
    if (g) out.push_back(g);
  return out;
}

void StageRewardPopupUI::Show() {
  Tw::Tweens::Kill(GetNode());
  for (std::size_t i = 0; i < kRows; ++i) {
    StageRewardItemUI* row = _p.items[i];
    if (!row) continue;
    Eng::Node* n = row->GetNode();
    Tw::Tweens::Kill(n);
    n->SetLocalScale({0, 0.9f, 0.9f});
    if (_p.markerIn) n->SetPosition(_p.markerIn->Position());
  }
  SetShown(_p.imgChestClose, true);
  SetShown(_p.buttonOpen, true);
  SetShown(_p.imgChestOpen, false);
  SetShown(_p.buttonClaim, false);
  if (_p.imgChestClose) {
    Tw::Tweens::Kill(_p.imgChestClose->GetNode());
    _p.imgChestClose->GetNode()->SetLocalScale({1, 1, 1});
  }
  for (Eng::CanvasGroup* g : Counters()) {
    Tw::Tweens::Kill(g);
    g->SetAlpha(0);
  }

  _opened = false;
  _hasReward = false;
  auto levels = GameCore::Locator<LevelConfig>::Instance();
  const UserData* user = UiCommon::PlayerRecordOrNull();
  if (levels && user) {
    _rewardConfig = levels->GetNextReward(user->lastReceivedRewardStage);
    _hasReward = true;
  } else {
    Platform::Log::Warning("The stage chest has no {} to read", levels ? "player record" : "level tuning");
    _rewardConfig = {};
  }
  const int values[kRows] = {_rewardConfig.numCoin, _rewardConfig.numChangeColor, _rewardConfig.numRocket};
  for (std::size_t i = 0; i < kRows; ++i) {
    _rowShown[i] = values[i] > 0 && (kRowPowerups[i] == PowerupType::None || Unlocked(user, kRowPowerups[i]));
    if (!_p.items[i]) continue;
    _p.items[i]->SetValue(values[i]);
    SetShown(_p.items[i], _rowShown[i]);
  }
  SetShown(_p.widgetChangeColor, Unlocked(user, PowerupType::ChangeColor));
  SetShown(_p.widgetRocket, Unlocked(user, PowerupType::Rocket));
  CentreCounters();

  BasePopupUI::Show();
  // The counters appear once the panel has grown.
  for (Eng::CanvasGroup* g : Counters()) Tw::Fade(g, 1.f, kDuration)->SetDelay(kDuration);
}

void StageRewardPopupUI::OnOpenPressed() {
  if (_opened) return;
  _opened = true;
  SetShown(_p.buttonOpen, false);
  Eng::Node* popup = GetNode();
  auto seq = Tw::Tweens::NewSequence();
  if (_p.imgChestClose) {
    Eng::Node* chest = _p.imgChestClose->GetNode();
    seq->Append(Tw::Scale(chest, 0.6f, 0.5f));
    seq->Append(Tw::Scale(chest, 0.8f, 0.3f));
  }
  seq->AppendCallback([this] {
    SetShown(_p.imgChestClose, false);
    SetShown(_p.imgChestOpen, true);
  });
  // The rows shown take the places from the top, without a gap for one left out.
  std::size_t place = 0;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (!_rowShown[i] || !_p.items[i]) continue;
    Eng::Node* marker = _p.markerOuts[place++];
    if (!marker) continue;
    Eng::Node* row = _p.items[i]->GetNode();
    seq->AppendCallback([] { SignalHub::Fire(ChestOpenSignal{}); });
    seq->Append(Tw::Move(row, marker->Position(), 0.5f));
    seq->Join(Tw::Scale(row, 0.9f, 0.5f));
  }
  seq->AppendCallback([this] { SetShown(_p.buttonClaim, true); });
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

void StageRewardPopupUI::OnClaimRequest() {
  // Only the first press pays: the button hides at once, but a press can already be on its way.
  UserData* user = UiCommon::PlayerRecordOrNull();
  Wallet* wallet = UiCommon::WalletOrNull();
  if (!_hasReward || !user || !wallet) return;
  _hasReward = false;
  // Marked received in the same save as the reward.
  user->lastReceivedRewardStage = _rewardConfig.stage;
  wallet->Earn({_rewardConfig.numCoin,
                {{PowerupType::ChangeColor, _rewardConfig.numChangeColor},
                 {PowerupType::Rocket, _rewardConfig.numRocket}}},
               Wallet::Announce::Later);

  Eng::Node* popup = GetNode();
  auto seq = Tw::Tweens::NewSequence();
  seq->InsertCallback(0, [this] { SetShown(_p.buttonClaim, false); });
  seq->InsertCallback(0.25f, [this] {
    if (_rowShown[0]) SignalHub::Fire(CoinFlyingSignal{});
    FlyIcon(0, _p.imgIconCoin, _p.targetCoin, &Wallet::AnnounceCoins);
  });
  seq->InsertCallback(0.5f, [this] {
    FlyIcon(1, _p.imgIconChangeColor, _p.targetChangeColor,
            [] { Wallet::AnnounceStock(PowerupType::ChangeColor); });
  });
  seq->InsertCallback(0.75f, [this] {
    FlyIcon(2, _p.imgIconRocket, _p.targetRocket, [] { Wallet::AnnounceStock(PowerupType::Rocket); });
  });
  seq->InsertCallback(2.5f, [this] { Hide(); });
  seq->SetTarget(popup).SetLifeGuard(std::weak_ptr<const void>(popup->weak_from_this()));
  seq->Play();
}

void StageRewardPopupUI::FlyIcon(std::size_t row, const Eng::Image* icon, Eng::Node* target,
                                 std::function<void()> onArrive) {
  // A row left out has nothing to fly, nor a counter shown to fly to: the count is told at once.
  if (!_rowShown[row] || !icon || !target || !_p.transformPanel) {
    if (onArrive) onArrive();
    return;
  }
  const Platform::Vector3 from = icon->GetNode()->Position();
  CoinFlight::Fly(CoinFlight::CopyImage(icon, _p.transformPanel, from), target->Position() - from, 0.5f, 0,
                  std::move(onArrive));
}

void StageRewardPopupUI::Hide() {
  OnClose.Invoke();
  BasePopupUI::Hide();
  for (Eng::CanvasGroup* g : Counters()) {
    Tw::Tweens::Kill(g);
    Tw::Fade(g, 0.f, 0.25f);
  }
}

}  // namespace Tessel
