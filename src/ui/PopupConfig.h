#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/ConfigError.h"
#include "rules/PowerupType.h"
#include "ui/ShopPopupUI.h"

// What the game scene's popups show that a designer tunes: the powerup shop's pages and the texts of
// the unlock popup and the tutorial tip.
namespace Tessel::InGamePopups {

inline constexpr const char* kShopFile = "powerup_shop.json";
inline constexpr const char* kTextsFile = "texts.json";

using PopupConfigError = Platform::Json::ConfigError;

// A shop page as the configuration names it: the picture is an interface image's name.
struct ShopPageConfig {
  PowerupType type = PowerupType::None;
  std::string sprite;
  std::string title;
  std::string info;
  std::vector<ShopItem> items;
};

// What the unlock popup and the tutorial tip say about one powerup.
struct PowerupTexts {
  PowerupType type = PowerupType::None;
  std::string title;  // the unlock popup's headline
  std::string info;   // the unlock popup's explanation
  std::string tip;    // the tutorial tip
};

struct PopupConfig {
  std::vector<ShopPageConfig> shopPages;
  std::vector<PowerupTexts> texts;  // one per powerup, in type order
};

// powerup_shop.json: {"pages": [{type, sprite, title, info, items: [{saleType, quantity, price}]}]}.
std::vector<ShopPageConfig> LoadShopPages(const std::filesystem::path& file);
// texts.json: {"powerups": [{type, title, info, tip}]}, every powerup exactly once.
std::vector<PowerupTexts> LoadTexts(const std::filesystem::path& file);
// Both files from the configuration folder. Throws PopupConfigError.
PopupConfig Load(const std::filesystem::path& configFolder);

}  // namespace Tessel::InGamePopups
