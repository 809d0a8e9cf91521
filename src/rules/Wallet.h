#pragma once

#include <map>
#include <utility>

#include "persistence/UserData.h"
#include "rules/PowerupType.h"

namespace Tessel {

// The player's coins and powerup stock, and the only writer of them in the player record. Every
// operation checks, changes the record, saves it once and then tells the listeners
// (ItemUpdatedSignal for each powerup, then BankrollUpdatedSignal).
class Wallet {
 public:
  // A credit is shown by its listeners at once, or later by the caller (AnnounceCoins and
  // AnnounceStock), when the coins or icons that show it land on their counters.
  enum class Announce { Now, Later };

  // Coins and stock paid together, in one save; a plain number is coins alone.
  struct Earnings {
    Earnings(int coinsPaid = 0, std::map<PowerupType, int> stockPaid = {})
        : coins(coinsPaid), stock(std::move(stockPaid)) {}
    int coins;
    std::map<PowerupType, int> stock;
  };

  // The record must outlive the wallet.
  explicit Wallet(UserData& record) : _record(record) {}

  int Coins() const { return _record.coin; }
  int Stock(PowerupType type) const;

  // False, and nothing changed, when the coins are short.
  bool Spend(int coins);
  // Coins for stock in one change; false, and nothing changed, when the coins are short.
  bool Buy(PowerupType type, int quantity, int price);
  // One of the stock used up; false, and nothing changed, when there is none.
  bool TakeStock(PowerupType type);
  void Earn(const Earnings& earnings, Announce announce = Announce::Now);

  // The developer console's: the balance or the stock as given.
  void SetCoins(int coins);
  void SetStock(PowerupType type, int quantity);

  static void AnnounceCoins();
  static void AnnounceStock(PowerupType type);

 private:
  UserData& _record;
};

}  // namespace Tessel
