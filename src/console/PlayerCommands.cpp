#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "console/ConsoleContext.h"
#include "core/Locator.h"
#include "core/SignalHub.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "rules/GameSignals.h"
#include "rules/Wallet.h"

namespace Tessel::Console {

namespace {

// The largest signed 32-bit value, so the cast to std::int32_t in the coins command can't change
// the number.
constexpr long long kMaxCoins = 2147483647;
constexpr long long kMaxStock = 99999;

// Gives nullptr when the locator yields no data system, so callers test the result before they
// write to it.
UserData* PlayerRecord() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<UserData>() : nullptr;
}

// Walks the name table and lowercases a copy of the matching entry. A value missing from the table
// gives an empty string.
std::string ItemName(PowerupType type) {
  for (const auto& [value, name] : Platform::Json::EnumNames<PowerupType>::kNames)
    if (value == type) {
      std::string lower(name);
      // std::tolower is undefined for negative values other than EOF, so each character passes
      // through unsigned char.
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return lower;
    }
  return {};
}

std::vector<std::string> ItemNames() {
  std::vector<std::string> names;
  for (PowerupType type : kPowerups) names.push_back(ItemName(type));
  return names;
}

// Compares with the same names that completion offers. Only values in kPowerups can be chosen, and
// no match gives nullopt, which the commands turn into an error reply.
std::optional<PowerupType> ParseItem(const std::string& text) {
  for (PowerupType type : kPowerups)
    if (SameWord(ItemName(type), text)) return type;
  return std::nullopt;
}

std::string ItemChoices() { return fmt::format("{}", fmt::join(ItemNames(), ", ")); }

const Reply kNoRecord = Reply::Error("no data system is running");

}  // namespace

void AddPlayerCommands(CommandRegistry& registry, ConsoleContext& /*context*/) {
  registry.Add({"coins", "N", "set the player's coins and save", 1, 1, [](const Args& a) {
                  auto n = ParseWhole(a[0], 0, kMaxCoins);
                  if (!n)
                    return Reply::Error(
                        fmt::format("expected a whole number from 0 to {}, got '{}'", kMaxCoins, a[0]));
                  auto wallet = GameCore::Locator<Wallet>::Instance();
                  if (!wallet) return kNoRecord;
                  wallet->SetCoins(static_cast<int>(*n));
                  return Reply::Done(fmt::format("coins set to {}", *n));
                }});

  registry.Add(
      {"stock", "ITEM N", "set how many of a powerup the player owns, and save", 2, 2,
       [](const Args& a) {
         auto type = ParseItem(a[0]);
         if (!type)
           return Reply::Error(fmt::format("unknown item '{}'; expected one of {}", a[0], ItemChoices()));
         auto n = ParseWhole(a[1], 0, kMaxStock);
         if (!n)
           return Reply::Error(
               fmt::format("expected a whole number from 0 to {}, got '{}'", kMaxStock, a[1]));
         auto wallet = GameCore::Locator<Wallet>::Instance();
         if (!wallet) return kNoRecord;
         wallet->SetStock(*type, static_cast<int>(*n));
         return Reply::Done(fmt::format("{} in stock: {}", ItemName(*type), *n));
       },
       [](std::size_t index, const Args&) { return index == 0 ? ItemNames() : std::vector<std::string>{}; }});

  registry.Add({"unlock", "ITEM|all", "unlock a powerup, or all of them, and save", 1, 1,
                [](const Args& a) {
                  std::vector<PowerupType> types;
                  if (SameWord(a[0], "all")) {
                    types.assign(std::begin(kPowerups), std::end(kPowerups));
                  } else if (auto type = ParseItem(a[0])) {
                    types.push_back(*type);
                  } else {
                    return Reply::Error(
                        fmt::format("unknown item '{}'; expected all or one of {}", a[0], ItemChoices()));
                  }
                  UserData* user = PlayerRecord();
                  if (!user) return kNoRecord;
                  for (PowerupType type : types) user->powerupUnlocked[type] = true;
                  user->Save(true);
                  for (PowerupType type : types) GameCore::SignalHub::Fire(ItemUpdatedSignal(type));
                  return Reply::Done(types.size() == 1 ? ItemName(types.front()) + " unlocked"
                                                       : "every powerup unlocked");
                },
                [](std::size_t index, const Args&) {
                  std::vector<std::string> names;
                  if (index == 0) {
                    names = ItemNames();
                    names.push_back("all");
                  }
                  return names;
                }});

  registry.Add({"save", "", "write the player record now (the match is saved after every turn)", 0, 0,
                [](const Args&) {
                  auto system = GameCore::Locator<IDataSystem>::Instance();
                  if (!system) return kNoRecord;
                  system->SaveAll();
                  return Reply::Done("player record saved");
                }});
}

}  // namespace Tessel::Console
