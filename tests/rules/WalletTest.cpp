#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Runner.h"
#include "core/SignalHub.h"
#include "rules/GameSignals.h"
#include "rules/Wallet.h"

namespace {

using namespace Tessel;
using GameCore::SignalHandler;
using GameCore::SignalHub;
using Log = std::vector<std::string>;

// A record with 25 coins and 2 rockets whose saves are counted, and the wallet's signals in the
// order they come, each with the saves made before it.
class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameCore::Runner::InitRunner();
    user.coin = 25;
    user.powerupQuantities = {{PowerupType::Rocket, 2}};
    user.OnSaveRequest.Add([this](Data*) { ++saves; });
    SignalHub::Bind(SignalHandler<BankrollUpdatedSignal>([this](const BankrollUpdatedSignal&) {
                      signals.push_back("coins after " + std::to_string(saves));
                    }),
                    true);
    SignalHub::Bind(SignalHandler<ItemUpdatedSignal>([this](const ItemUpdatedSignal& s) {
                      signals.push_back("stock " + std::to_string(static_cast<int>(s.type)) + " after " +
                                        std::to_string(saves));
                    }),
                    true);
  }
  void TearDown() override {
    SignalHub::ResetForTests();
    GameCore::Runner::ResetForTests();
    GameCore::Frame::ResetForTests();
  }

  UserData user;
  Wallet wallet{user};
  int saves = 0;
  Log signals;
};

TEST_F(WalletTest, RefusedOperationsChangeSaveAndSignalNothing) {
  const struct {
    const char* name;
    std::function<bool(Wallet&)> op;
  } cases[] = {
      {"spend more than the balance", [](Wallet& w) { return w.Spend(26); }},
      {"spend a negative amount", [](Wallet& w) { return w.Spend(-5); }},
      {"buy for more than the balance", [](Wallet& w) { return w.Buy(PowerupType::Bomb, 3, 26); }},
      {"buy at a negative price", [](Wallet& w) { return w.Buy(PowerupType::Bomb, 3, -1); }},
      {"take a powerup never owned", [](Wallet& w) { return w.TakeStock(PowerupType::Shuffle); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.op(wallet));
    EXPECT_EQ(wallet.Coins(), 25);
    EXPECT_EQ(user.powerupQuantities, (std::map<PowerupType, std::int32_t>{{PowerupType::Rocket, 2}}));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(signals.empty());
  }
  // The last one of a stock goes; then there is none to take.
  EXPECT_TRUE(wallet.TakeStock(PowerupType::Rocket));
  EXPECT_TRUE(wallet.TakeStock(PowerupType::Rocket));
  EXPECT_FALSE(wallet.TakeStock(PowerupType::Rocket));
  EXPECT_EQ(wallet.Stock(PowerupType::Rocket), 0);
  EXPECT_EQ(saves, 2);
}

TEST_F(WalletTest, EachChangeIsSavedOnceAndThenSignalled) {
  const struct {
    const char* name;
    std::function<void(Wallet&)> op;
    int coins, rockets, bombs;
    Log signals;
  } cases[] = {
      {"spend the whole balance", [](Wallet& w) { EXPECT_TRUE(w.Spend(25)); }, 0, 2, 0, {"coins after 1"}},
      {"buy",
       [](Wallet& w) { EXPECT_TRUE(w.Buy(PowerupType::Bomb, 3, 20)); },
       5,
       2,
       3,
       {"stock 4 after 1", "coins after 1"}},
      {"use one",
       [](Wallet& w) { EXPECT_TRUE(w.TakeStock(PowerupType::Rocket)); },
       25,
       1,
       0,
       {"stock 3 after 1"}},
      {"earn coins and stock",
       [](Wallet& w) {
         w.Earn({5, {{PowerupType::Rocket, 1}, {PowerupType::Bomb, 2}}});
       },
       30,
       3,
       2,
       {"stock 3 after 1", "stock 4 after 1", "coins after 1"}},
      {"earn stock alone",
       [](Wallet& w) {
         w.Earn({0, {{PowerupType::Bomb, 1}}});
       },
       25,
       2,
       1,
       {"stock 4 after 1"}},
      {"earn, shown later", [](Wallet& w) { w.Earn(5, Wallet::Announce::Later); }, 30, 2, 0, {}},
      {"set the balance", [](Wallet& w) { w.SetCoins(7); }, 7, 2, 0, {"coins after 1"}},
      {"set a stock", [](Wallet& w) { w.SetStock(PowerupType::Rocket, 0); }, 25, 0, 0, {"stock 3 after 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserData record;
    record.coin = 25;
    record.powerupQuantities = {{PowerupType::Rocket, 2}};
    record.OnSaveRequest.Add([this](Data*) { ++saves; });
    Wallet w(record);
    saves = 0;
    signals.clear();
    c.op(w);
    EXPECT_EQ(record.coin, c.coins);
    EXPECT_EQ(w.Stock(PowerupType::Rocket), c.rockets);
    EXPECT_EQ(w.Stock(PowerupType::Bomb), c.bombs);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(signals, c.signals);
  }
}

}  // namespace
