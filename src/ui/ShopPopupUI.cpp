#include "ui/ShopPopupUI.h"

#include "platform/log/Log.h"
#include "platform/tween/Shortcuts.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

ShopPopupUI::ShopPopupUI(Parts parts) : _p(std::move(parts)) {
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { OnClose(); });
}

Platform::Engine::Node* ShopPopupUI::Panel() const {
  return _p.transformPanel ? _p.transformPanel : GetNode();
}

void ShopPopupUI::Show(PowerupType type, std::function<void()> onClosed, std::function<void()> onNEC) {
  _onClosed = std::move(onClosed);
  _onNEC = std::move(onNEC);
  _currentType = type;
  const ShopTypeConfig* page = nullptr;
  for (const auto& config : _p.shopConfigs)
    if (config.type == type) {
      page = &config;
      break;
    }
  if (!page) {
    Platform::Log::Info("Something is wrong!");
    return;
  }
  // With four slots and a page of three offers, slots 0 to 2 are filled and slot 3 is hidden;
  // offers beyond the last slot are not shown.
  for (std::size_t i = 0; i < _p.itemUIs.size(); ++i) {
    ShopItemUI* slot = _p.itemUIs[i];
    if (!slot) continue;
    if (i >= page->items.size()) {
      slot->GetNode()->SetActive(false);
      continue;
    }
    const ShopItem item = page->items[i];
    const SaleSpriteConfig* badge = nullptr;
    for (const auto& sale : _p.saleSpriteConfigs)
      if (sale.saleType == item.saleType) {
        badge = &sale;
        break;
      }
    slot->GetNode()->SetActive(true);
    slot->Set(page->sprite, badge ? badge->sprite : nullptr, "x" + std::to_string(item.quantity),
              std::to_string(item.price), badge ? badge->text : std::string());
    // Captured by value, since the local copy ends with this pass of the loop.
    slot->OnClick = [this, item] { OnBuyItem(item); };
  }
  if (_p.imgPowerup) _p.imgPowerup->sprite = page->sprite;
  UiCommon::SetTexts(_p.textTitles, page->title);
  UiCommon::SetTexts(_p.textInfos, page->info);

  GetNode()->SetActive(true);
  _open = true;
  Platform::Engine::Node* panel = Panel();
  // A close still running would deactivate the node when it ends.
  Tw::Tweens::Kill(panel);
  panel->SetLocalScale({0, 0, 0});
  Tw::Scale(panel, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
}

void ShopPopupUI::OnBuyItem(const ShopItem& item) {
  Wallet* wallet = UiCommon::WalletOrNull();
  if (wallet && wallet->Buy(_currentType, item.quantity, item.price)) return;
  if (_onNEC) _onNEC();
}

void ShopPopupUI::OnClose() {
  if (!_open) return;
  _open = false;
  Platform::Engine::Node* node = GetNode();
  Platform::Engine::Node* panel = Panel();
  Tw::Tweens::Kill(panel);
  Tw::Scale(panel, 0.f, kDuration)->SetEase(Tw::Ease::InBack).OnComplete([node] { node->SetActive(false); });
  // Called as the shrinking starts, not when the node goes inactive half a second later.
  if (_onClosed) _onClosed();
}

}  // namespace Tessel
