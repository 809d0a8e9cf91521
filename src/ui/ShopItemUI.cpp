/*
 * Fills one offer slot from the values handed in and passes its button's clicks to whatever
 * handler the owner has stored.
 */
#include "ui/ShopItemUI.h"

#include "ui/UiCommon.h"

namespace Tessel {

ShopItemUI::ShopItemUI(Parts parts) : _p(std::move(parts)) {
  if (_p.button) _p.button->onClick.AddListener([this] { OnClicked(); });
}

void ShopItemUI::Set(Platform::Engine::SpritePtr sprPowerup, Platform::Engine::SpritePtr sprSale,
                     const std::string& quantity, const std::string& price, const std::string& saleText) {
  if (_p.imgPowerup) _p.imgPowerup->sprite = std::move(sprPowerup);
  // Read before the move below gives the sprite away.
  const bool sale = sprSale != nullptr;
  if (_p.imgSale) {
    _p.imgSale->sprite = std::move(sprSale);
    _p.imgSale->GetNode()->SetActive(sale);
  }
  if (_p.textSale) _p.textSale->SetText(sale ? saleText : std::string());
  UiCommon::SetTexts(_p.textQuantities, quantity);
  UiCommon::SetTexts(_p.textPrices, price);
}

// Looks the handler up at each click, so the owner can replace it without adding another listener.
void ShopItemUI::OnClicked() {
  if (OnClick) OnClick();
}

}  // namespace Tessel
