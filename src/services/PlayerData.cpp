#include "services/PlayerData.h"

#include <utility>

#include "core/Locator.h"
#include "persistence/UserData.h"
#include "rules/Wallet.h"

namespace Tessel {

namespace {
// The wallet keeps the owner of its record alive, whoever still holds it.
struct WalletWithOwner {
  std::shared_ptr<IDataSystem> owner;
  Wallet wallet;
};
}  // namespace

void InstallPlayerData(std::shared_ptr<IDataSystem> system) {
  std::shared_ptr<Wallet> wallet;
  if (system) {
    auto held = std::make_shared<WalletWithOwner>(WalletWithOwner{system, Wallet(*system->Get<UserData>())});
    wallet = std::shared_ptr<Wallet>(held, &held->wallet);
  }
  GameCore::Locator<Wallet>::Set(std::move(wallet));
  GameCore::Locator<IDataSystem>::Set(std::move(system));
}

}  // namespace Tessel
