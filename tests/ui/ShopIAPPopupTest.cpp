#include <gtest/gtest.h>

#include "menus/MenuFixture.h"
#include "ui/PresentationSignals.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/ShopPopupUI.h"
#include "ui/UiCommon.h"

namespace UiTest {
namespace {

using MenuTest::AdFormat;
using MenuTest::Shown;
using MenuTest::ShowOutcome;

// The coin store made from its template over a scripted ad network.
class ShopIAPPopupTest : public MenuTest::RewardedAdFixture {
 protected:
  void SetUp() override {
    RewardedAdFixture::SetUp();
    LoadPlayer().coin = 3;
    listening.emplace_back(
        GameCore::SignalHandler<ShopIAPRewardAdSignal>([this](const ShopIAPRewardAdSignal&) { ++paidAds; }),
        false);
  }

  // Builds a fresh store through the same template factory that the shop and menu are given, under
  // the canvas root when no parent is passed. The result is also kept in store, which WatchAd and
  // FlyingCoins read, so Open must come before them.
  ShopIAPPopupUI* Open(Eng::Node* parent = nullptr) {
    store =
        dynamic_cast<ShopIAPPopupUI*>(ShopIAPPopupUI::Template(scene, art)(parent ? parent : CanvasRoot()));
    EXPECT_TRUE(store);
    store->Show();
    return store;
  }
  // Watches an ad to its end; the coins are paid in the step after.
  void WatchAd() {
    ReadyAd();
    // The button is checked only after the popup's own check interval has passed, since a ready ad
    // need not enable it at once.
    Run(ShopIAPPopupUI::kCheckSeconds);
    ASSERT_TRUE(store->GetParts().buttonWatchAds->interactable);
    // The outcome must be queued before the press, so that the show finds it waiting.
    network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::Complete});
    store->GetParts().buttonWatchAds->onClick.Invoke();
    Step();
  }
  // Counts the popup's direct children by the name of the coin copies, adding one for each match.
  // The copies must therefore stay children of the popup node and keep that name.
  int FlyingCoins() const {
    int n = 0;
    Eng::Node* popup = store->GetNode();
    for (std::size_t i = 0; i < popup->ChildCount(); ++i) n += popup->Child(i)->Name() == "StartCoinCopy";
    return n;
  }

  ShopIAPPopupUI* store = nullptr;
  int paidAds = 0;
};

TEST_F(ShopIAPPopupTest, TwoAdsGiveTenCoinsAndTwoFlights) {
  Open();
  for (int ad = 1; ad <= 2; ++ad) {
    WatchAd();
    // Paid and saved before the first coin has flown.
    EXPECT_EQ(Saved().coin, 3 + 5 * ad);
    EXPECT_EQ(coinFlying, ad);
    EXPECT_EQ(paidAds, ad);
    EXPECT_FALSE(store->GetParts().buttonWatchAds->interactable);
    // Just past 0.9 s, when the last coin leaves, so that all the copies exist together.
    Run(0.95f);
    EXPECT_EQ(FlyingCoins(), ShopIAPPopupUI::kFlyingCoins);
    EXPECT_EQ(bankrollUpdated, ad - 1);
    // 1.9 s after the reward: the last coin left at 0.9 s, and a second more.
    Run(0.9f);
    EXPECT_EQ(bankrollUpdated, ad - 1);
    // 0.95 + 0.9 is 1.85 s, still short of the 1.9 s end; this step goes to 1.95 s and past it.
    Run(0.1f);
    EXPECT_EQ(bankrollUpdated, ad);
    EXPECT_EQ(FlyingCoins(), 0);
  }
  EXPECT_EQ(UiCommon::PlayerRecordOrNull()->coin, 13);
}

// Paid when the ad pays, but the coins fly only once the ad has closed, where the player sees them.
TEST_F(ShopIAPPopupTest, TheCoinsFlyOnlyOnceTheAdHasClosed) {
  Open();
  ReadyAd();
  Run(ShopIAPPopupUI::kCheckSeconds);
  network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::Watch});
  store->GetParts().buttonWatchAds->onClick.Invoke();
  Run(Platform::Ads::TestAdNetwork::kRewardedDuration + 1);
  ASSERT_TRUE(network->IsRewardEarned());
  ASSERT_TRUE(network->ShowingFormat().has_value()) << "the ad is still up";
  EXPECT_EQ(Saved().coin, 3 + 5);
  EXPECT_EQ(FlyingCoins(), 0) << "coins flew behind the ad";
  EXPECT_EQ(coinFlying, 0);

  ASSERT_TRUE(network->TapClose());
  Run(0.5f);
  EXPECT_EQ(coinFlying, 1);
  EXPECT_GT(FlyingCoins(), 0);
  Run(2);
  EXPECT_EQ(bankrollUpdated, 1);
  EXPECT_EQ(FlyingCoins(), 0);
}

TEST_F(ShopIAPPopupTest, WithoutAnAdTheButtonIsOffAndAPressDoesNothing) {
  Open();
  Step();
  EXPECT_FALSE(store->GetParts().buttonWatchAds->interactable);
  // The click event is raised by hand while the button is off; neither a show nor a coin may
  // follow.
  store->GetParts().buttonWatchAds->onClick.Invoke();
  Run(1);
  EXPECT_EQ(network->ShowCount(AdFormat::Rewarded), 0);
  EXPECT_EQ(UiCommon::PlayerRecordOrNull()->coin, 3);
}

TEST_F(ShopIAPPopupTest, ClosingDestroysThePopupAndKeepsCoinsThatAreStillFlying) {
  Open();
  WatchAd();
  // Closes in mid flight, before the last coin has left at 0.9 s.
  Run(0.3f);
  store->GetParts().buttonClose->onClick.Invoke();
  // The second press lands while the popup is already closing and must change nothing.
  store->GetParts().buttonClose->onClick.Invoke();
  Run(BasePopupUI::kDuration);
  EXPECT_EQ(CanvasRoot()->Find("ShopIAPPopup"), nullptr);
  Run(1.2f);
  EXPECT_EQ(Saved().coin, 8);
  // The update at the end of the flight still arrives, once, though the popup that started it is
  // gone.
  EXPECT_EQ(bankrollUpdated, 1);
}

TEST_F(ShopIAPPopupTest, ThePowerupShopOpensTheStoreWhenCoinsAreShortAndBackClosesTheStoreFirst) {
  UIController* ui = BuildHud(scene, art);
  Eng::Node* shopNode = UiNode("Shop", ui->popupRoot);
  ShopPopupUI::Parts parts;
  parts.shopConfigs = {
      ShopTypeConfig{PowerupType::Bomb, nullptr, "Bomb", "", {ShopItem{SaleType::None, 1, 20}}}};
  Eng::Node* slot = UiNode("Slot", shopNode);
  ShopItemUI::Parts slotParts;
  slotParts.button = slot->AddComponent<Eng::Button>();
  parts.itemUIs = {slot->AddComponent<ShopItemUI>(slotParts)};
  ui->shopPopupUI = shopNode->AddComponent<ShopPopupUI>(parts);
  shopNode->SetActive(false);
  ui->shopIAPPopupUIPrefab = ShopIAPPopupUI::Template(scene, art);

  ui->OpenShopUI(PowerupType::Bomb);
  Run(0.5f);
  slotParts.button->onClick.Invoke();  // 20 coins wanted, 3 owned
  Eng::Node* storeNode = ui->popupRoot->Find("ShopIAPPopup");
  ASSERT_TRUE(storeNode);
  EXPECT_TRUE(storeNode->ActiveInHierarchy());
  Run(0.5f);
  // Back takes one popup at a time, newest first: the store goes and the shop beneath it stays
  // open until the next call.
  EXPECT_TRUE(ui->CloseTopPopup());
  EXPECT_TRUE(ui->shopPopupUI->IsOpen());
  Run(0.6f);
  EXPECT_EQ(ui->popupRoot->Find("ShopIAPPopup"), nullptr);
  EXPECT_TRUE(ui->CloseTopPopup());
  EXPECT_FALSE(ui->shopPopupUI->IsOpen());
}

TEST_F(ShopIAPPopupTest, TheMenusStoreButtonOpensANewStoreEachTime) {
  // Set before the menu is built, so the menu starts with the welcome gift already received.
  UiCommon::PlayerRecordOrNull()->receiveWelcomeGift = true;
  BuildMenu();
  Step();
  Menu().buttonShop->onClick.Invoke();
  Eng::Node* first = Menu().popupRoot->Find("ShopIAPPopup");
  ASSERT_TRUE(first);
  first->GetComponent<ShopIAPPopupUI>()->Close();
  // Leaves time for the closing animation, after which the node must be gone, so the next press
  // has to build another.
  Run(0.6f);
  EXPECT_EQ(Menu().popupRoot->Find("ShopIAPPopup"), nullptr);
  Menu().buttonShop->onClick.Invoke();
  EXPECT_TRUE(Shown(Menu().popupRoot->Find("ShopIAPPopup")->GetComponent<ShopIAPPopupUI>()));
}

}  // namespace
}  // namespace UiTest
