#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "rules/PowerupType.h"
#include "ui/ShopPopupUI.h"
#include "ui/UIController.h"

// The four popups of the game scene (lost stage, powerup shop, powerup unlock, tutorial tip): their
// configuration and their layout.
namespace Tessel::InGamePopups {

inline constexpr const char* kShopFile = "powerup_shop.json";
inline constexpr const char* kTextsFile = "texts.json";

// A configuration file that cannot be used; the message names the file, the field and what was expected.
class PopupConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// Builds the four popups, hidden, under the display's popup layer and links them into `ui`.
// Pictures come from `art.ui`; missing ones leave plain shapes.
void Build(Platform::Engine::Scene& scene, UIController& ui, const HudArt& art, const PopupConfig& config);

}  // namespace Tessel::InGamePopups
