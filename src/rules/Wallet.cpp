#include "rules/Wallet.h"

#include "core/SignalHub.h"
#include "rules/GameSignals.h"

namespace Tessel {

int Wallet::Stock(PowerupType type) const {
  auto it = _record.powerupQuantities.find(type);
  return it == _record.powerupQuantities.end() ? 0 : it->second;
}

bool Wallet::Spend(int coins) {
  // A negative amount would be a credit.
  if (coins < 0 || Coins() < coins) return false;
  _record.coin -= coins;
  _record.Save(true);
  AnnounceCoins();
  return true;
}

bool Wallet::Buy(PowerupType type, int quantity, int price) {
  if (price < 0 || quantity < 0 || Coins() < price) return false;
  _record.coin -= price;
  _record.powerupQuantities[type] += quantity;
  _record.Save(true);
  AnnounceStock(type);
  AnnounceCoins();
  return true;
}

bool Wallet::TakeStock(PowerupType type) {
  if (Stock(type) <= 0) return false;
  _record.powerupQuantities[type] -= 1;
  _record.Save(true);
  AnnounceStock(type);
  return true;
}

void Wallet::Earn(const Earnings& earnings, Announce announce) {
  _record.coin += earnings.coins;
  for (const auto& [type, quantity] : earnings.stock) _record.powerupQuantities[type] += quantity;
  _record.Save(true);
  if (announce == Announce::Later) return;
  for (const auto& entry : earnings.stock) AnnounceStock(entry.first);
  if (earnings.coins != 0) AnnounceCoins();
}

void Wallet::SetCoins(int coins) {
  _record.coin = coins;
  _record.Save(true);
  AnnounceCoins();
}

void Wallet::SetStock(PowerupType type, int quantity) {
  _record.powerupQuantities[type] = quantity;
  _record.Save(true);
  AnnounceStock(type);
}

void Wallet::AnnounceCoins() { GameCore::SignalHub::Fire(BankrollUpdatedSignal{}); }

void Wallet::AnnounceStock(PowerupType type) { GameCore::SignalHub::Fire(ItemUpdatedSignal(type)); }

}  // namespace Tessel
