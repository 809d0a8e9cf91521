#include "ui/ShopIAPPopupUI.h"

#include "ads/VAD.h"
#include "core/SignalHub.h"
#include "platform/tween/Shortcuts.h"
#include "ui/BankrollUI.h"
#include "ui/CoinFlight.h"
#include "ui/PresentationSignals.h"
#include "ui/RewardPopupsLayout.h"
#include "ui/UiCommon.h"
#include "ui/UiLayout.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

namespace {

ShopIAPPopupUI* Build(UiLayout& l, Eng::Node* parent) {
  using namespace Palette;
  namespace Pieces = RewardPopupsLayout;
  Eng::Node* node = l.Fill("ShopIAPPopup", parent);
  ShopIAPPopupUI::Parts p;
  p.imgCover = Pieces::Cover(l, node);
  Eng::Node* panel = Pieces::PanelAt(l, node, 880, 1060);
  p.transformPanel = panel;
  Pieces::Title(l, panel, "FREE COINS", kOrange);

  Eng::Image* counterIcon = nullptr;
  Eng::Text* counterText = nullptr;
  // The counter's icon and text come back through the last two arguments: the text goes to
  // BankrollUI, the icon becomes the target of the flying coins.
  Eng::Node* counter = Pieces::Counter(l, panel, "Bankroll", "coin", 0, &counterIcon, &counterText);
  counter->SetAnchoredPosition({0, -235});
  counter->AddComponent<BankrollUI>(std::vector<Eng::Text*>{counterText});
  p.targetCoin = counterIcon->GetNode();

  // The offer: a big coin and what one advertisement pays.
  Eng::Node* offer = l.At("Offer", panel, {0.5f, 0.5f}, {0, 20}, {560, 330});
  HudShapes::Style s;
  s.fill = kPaleGold;
  s.border = kGold;
  s.borderWidth = 6;
  l.Image(offer, l.Sprite(HudShapes::RoundedRect(560, 330, 80, s)));
  l.Image(l.At("Coin", offer, {0.5f, 0.5f}, {-110, 0}, {200, 200}), l.Art("coin"));
  // The flying coins' pattern: counter-sized, hidden, from the middle of the big coin.
  p.startCoin = l.Image(l.At("StartCoin", offer, {0.5f, 0.5f}, {-110, 0}, {96, 96}), l.Art("coin"));
  p.startCoin->GetNode()->SetActive(false);
  l.Banner(l.Rect("Amount", offer, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {-40, 0}, {0, 0}), 120,
           "+" + std::to_string(ShopIAPPopupUI::kRewardCoins), kOrangeDark);
  Eng::Text* info = l.Label(l.Rect("Info", panel, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -215}, {-140, 110}),
                            46, kInkSoft, "Watch a short video and the coins are yours.", false);
  info->wrap = true;

  Eng::Button* watch =
      Pieces::BottomButton(l, panel, "ButtonWatchAds", "shop_iap_watch", kGreen, kGreenDark, "Watch", 150);
  watch->GetNode()->Find("Caption")->Rect().anchoredPosition = {40, 0};
  Pieces::AdBadge(l, watch->GetNode(), "AD");
  p.buttonWatchAds = watch;
  p.buttonClose = Pieces::CloseButton(l, panel, {-30, -30});
  auto* popup = node->AddComponent<ShopIAPPopupUI>(p);
  node->SetActive(false);
  return popup;
}

}  // namespace

UIController::PopupTemplate ShopIAPPopupUI::Template(Eng::Scene& scene, const HudArt& art) {
  // The scene is held by reference and must outlive the template, while the art is copied into it.
  return [&scene, art](Eng::Node* parent) -> BasePopupUI* {
    UiLayout l(scene, art, kPopupLook);
    return Build(l, parent);
  };
}

ShopIAPPopupUI::ShopIAPPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(std::move(parts)) {
  if (_p.buttonWatchAds) _p.buttonWatchAds->onClick.AddListener([this] { OnWatchAdsForFreeCoin(); });
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { Close(); });
}

void ShopIAPPopupUI::Show() {
  BasePopupUI::Show();
  // Stops an earlier check first, so that a second Show does not leave two loops running.
  _routines.Stop(_buttonCheck);
  _buttonCheck = _routines.Start(CheckButtonAds());
}

GameCore::Routine ShopIAPPopupUI::CheckButtonAds() {
  // Has no end of its own: Close stops it through _buttonCheck.
  for (;;) {
    if (_p.buttonWatchAds) _p.buttonWatchAds->interactable = VAD::IsRewardedReady();
    co_await GameCore::WaitForSeconds(kCheckSeconds);
  }
}

void ShopIAPPopupUI::OnWatchAdsForFreeCoin() {
  if (!IsOpen() || !VAD::IsRewardedReady()) return;
  // Enabled again by the check within a second of the next advertisement being ready.
  if (_p.buttonWatchAds) _p.buttonWatchAds->interactable = false;
  std::weak_ptr<bool> alive = _alive;
  VAD::ShowRewarded([this, alive](const std::string&, float) {
    SignalHub::Fire(ShopIAPRewardAdSignal{});
    if (!alive.expired()) {
      OnRewardedAdsCompleted();
      return;
    }
    // The store went while the advertisement played: what was watched is still paid.
    if (Wallet* wallet = UiCommon::WalletOrNull()) wallet->Earn(kRewardCoins);
  });
}

void ShopIAPPopupUI::OnRewardedAdsCompleted() {
  if (Wallet* wallet = UiCommon::WalletOrNull()) wallet->Earn(kRewardCoins, Wallet::Announce::Later);
  // Paid now; the coins fly where the player can see them, once the ad is off the screen.
  const std::weak_ptr<bool> alive = _alive;
  VAD::AfterRewardedClosed([this, alive] {
    if (!alive.expired()) {
      FlyCoins();
      return;
    }
    Wallet::AnnounceCoins();
  });
}

void ShopIAPPopupUI::FlyCoins() {
  SignalHub::Fire(CoinFlyingSignal{});
  Eng::Node* popup = GetNode();
  const std::weak_ptr<bool> alive = _alive;
  auto seq = Tw::Tweens::NewSequence();
  if (_p.startCoin && _p.targetCoin) {
    const Platform::Vector3 from = _p.startCoin->GetNode()->Position();
    const Platform::Vector3 moveBy = _p.targetCoin->Position() - from;
    for (int i = 0; i < kFlyingCoins; ++i)
      seq->InsertCallback(kCoinInterval * static_cast<float>(i), [this, alive, popup, from, moveBy] {
        if (alive.expired()) return;
        Eng::Node* copy = CoinFlight::CopyImage(_p.startCoin, popup, from);
        CoinFlight::Fly(copy, moveBy, kFlightSeconds, kSwingSeconds);
      });
  }
  // Not tied to the popup: a store closed while its coins fly still refreshes the counters.
  seq->AppendInterval(kSettleSeconds);
  seq->AppendCallback(&Wallet::AnnounceCoins);
  seq->Play();
}

void ShopIAPPopupUI::Close() {
  if (!IsOpen()) return;
  // Stopped before the button is disabled; a check still running could enable it again while the
  // popup hides.
  _routines.Stop(_buttonCheck);
  if (_p.buttonWatchAds) _p.buttonWatchAds->interactable = false;
  Hide();
}

// The node lives until the hiding is done; an advertisement that ends after that is paid by the
// callback's own path.
void ShopIAPPopupUI::OnHidden() { GetNode()->Destroy(); }

}  // namespace Tessel
