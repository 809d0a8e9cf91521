#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "rules/PowerupType.h"
#include "ui/ShopItemUI.h"

namespace Tessel {

// Only selects the badge of an offer; the price is the offer's own.
enum class SaleType { None = 0, Off_20 = 1, Off_30 = 2 };

struct ShopItem {
  SaleType saleType = SaleType::None;
  int quantity = 0;  // powerups received
  int price = 0;     // coins paid
};

// One powerup's shop page.
struct ShopTypeConfig {
  PowerupType type = PowerupType::None;
  Platform::Engine::SpritePtr sprite;
  std::string title;
  std::string info;
  std::vector<ShopItem> items;
};

struct SaleSpriteConfig {
  SaleType saleType = SaleType::None;
  Platform::Engine::SpritePtr sprite;
  // Written over the badge.
  std::string text;
};

// The powerup shop: one page per powerup type, its offers laid into the slots. Buying takes coins
// and adds to the stock; the popup stays open for more.
class ShopPopupUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.5f;

  struct Parts {
    std::vector<Platform::Engine::Text*> textTitles;
    std::vector<Platform::Engine::Text*> textInfos;
    Platform::Engine::Image* imgPowerup = nullptr;
    std::vector<SaleSpriteConfig> saleSpriteConfigs;
    std::vector<ShopTypeConfig> shopConfigs;
    std::vector<ShopItemUI*> itemUIs;
    // Scaled in and out; the popup's own node when null.
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Button* buttonClose = nullptr;
  };
  // Wires the close button to OnClose.
  explicit ShopPopupUI(Parts parts);

  void Show(PowerupType type, std::function<void()> onClosed, std::function<void()> onNEC);
  // Once per showing: a second close while it scales out does nothing.
  void OnClose();
  // Shown and not yet closing.
  bool IsOpen() const { return _open; }
  void OnBuyItem(const ShopItem& item);

  PowerupType CurrentType() const { return _currentType; }
  const Parts& GetParts() const { return _p; }

 private:
  Platform::Engine::Node* Panel() const;

  Parts _p;
  std::function<void()> _onClosed;
  std::function<void()> _onNEC;
  PowerupType _currentType = PowerupType::None;
  bool _open = false;
};

}  // namespace Tessel
