#include <gmock/gmock.h>

#include "MenuFixture.h"
#include "platform/random/Random.h"
#include "scene/RewardEventHandlers.h"
#include "ui/LevelUpRewardPopups.h"
#include "ui/RewardPopupsLayout.h"
#include "ui/UiCommon.h"

namespace MenuTest {
namespace {

// The random gift over a scripted test ad network.
class RandomGiftTest : public RewardedAdFixture {
 protected:
  void SetUp() override {
    RewardedAdFixture::SetUp();
    UserData& user = LoadPlayer();
    user.coin = 10;
    UiLayout l(scene, art, kPopupLook);
    Eng::Node* counter = UiNode("Coin");
    coin = counter->AddComponent<Eng::Image>();
    popup = RewardPopupsLayout::BuildLevelUpReward(l, CanvasRoot(), coin, levels,
                                                   std::make_shared<Platform::SeededRandom>(1));
  }

  Eng::Image* coin = nullptr;
  LevelUpRewardPopupUI* popup = nullptr;
};

TEST_F(RandomGiftTest, X1PaysTheDrawnAmountOnceAndKeepsTheStep) {
  UiCommon::PlayerRecordOrNull()->currentRandomStep = 4;
  popup->Show();
  const int drawn = popup->RandomCoin();
  EXPECT_THAT(levels->randomRewardConfig.coins, testing::Contains(drawn));
  const auto& p = popup->GetParts();
  EXPECT_EQ(p.textX2Coins[0]->GetText(), "60");  // the top prize at step 4
  // Step 4 in a cycle of five fills the slider to 4 / 5 = 0.8.
  EXPECT_FLOAT_EQ(p.sliderProgress->Value(), 0.8f);
  EXPECT_FALSE(p.buttonX2->interactable);  // no advertisement is ready
  p.buttonX1->onClick.Invoke();
  // The second press must not pay again: the saved coins stay at 10 + drawn, not 10 + 2 * drawn.
  p.buttonX1->onClick.Invoke();
  EXPECT_EQ(Saved().coin, 10 + drawn);
  EXPECT_EQ(Saved().currentRandomStep, 4);
  // The coins are already on disk, but the counter's refresh waits for the animation; these two
  // runs place it between 1.4 and 1.5 seconds.
  Run(1.4f);
  EXPECT_EQ(bankrollUpdated, 0);
  Run(0.1f);
  EXPECT_EQ(bankrollUpdated, 1);
  Run(1.6f);
  EXPECT_FALSE(Shown(popup));
  EXPECT_EQ(coinFlying, 1);
}

TEST_F(RandomGiftTest, X2PaysDoubleAfterTheAdAndEveryFifthPaysTheTopPrize) {
  struct Case {
    int step;
    int nextStep;
    bool top;
  };
  for (const Case c : {Case{0, 1, false}, Case{3, 4, false}, Case{4, 0, true}}) {
    UserData& user = *UiCommon::PlayerRecordOrNull();
    user.currentRandomStep = c.step;
    user.coin = 10;
    ReadyAd();
    popup->Show();
    const int drawn = popup->RandomCoin();
    ASSERT_TRUE(popup->GetParts().buttonX2->interactable);
    network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::Watch});
    popup->GetParts().buttonX2->onClick.Invoke();
    // The overlay plays; nothing is paid until it has run to its end.
    EXPECT_EQ(network->ShowingFormat(), AdFormat::Rewarded);
    EXPECT_EQ(user.coin, 10);
    Run(Platform::Ads::TestAdNetwork::kRewardedDuration + 0.2f);
    network->TapClose();
    Run(0.1f);
    EXPECT_EQ(Saved().coin, 10 + (c.top ? levels->randomRewardConfig.maxCoin : 2 * drawn)) << c.step;
    EXPECT_EQ(Saved().currentRandomStep, c.nextStep);
    // The coins fly from the ad's close: 1.45 s, a second, then the half-second hide.
    Run(2.8f);
    EXPECT_TRUE(Shown(popup));
    Run(0.2f);
    EXPECT_FALSE(Shown(popup));
  }
}

TEST_F(RandomGiftTest, AnAdClosedEarlyPaysNothingAndLeavesX1) {
  ReadyAd();
  popup->Show();
  network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::CloseEarly});
  popup->GetParts().buttonX2->onClick.Invoke();
  Run(0.5f);
  EXPECT_EQ(UiCommon::PlayerRecordOrNull()->coin, 10);
  EXPECT_TRUE(Shown(popup));
  EXPECT_TRUE(popup->GetParts().buttonX1->interactable);
}

TEST_F(RandomGiftTest, FloatingButtonLeavesByItselfAfterNineSeconds) {
  Eng::Node* hud = UiNode("HUD");
  auto* ui = hud->AddComponent<UIController>();
  ui->giftMarkerIn = UiNode("In", hud);
  ui->giftMarkerOut = UiNode("Out", hud);
  ui->giftMarkerOut->SetAnchoredPosition({700, 0});
  Eng::Node* gift = UiNode("Gift", hud);
  ui->buttonRandomGift = gift->AddComponent<Eng::Button>();
  gift->SetActive(false);
  RewardButtons::FlyIn(ui, ui->buttonRandomGift);
  // The two runs bracket the nine seconds: still there at 8.9, gone at 9.1.
  Run(8.9f);
  EXPECT_TRUE(gift->ActiveSelf());
  Run(0.2f);
  EXPECT_FALSE(gift->ActiveSelf());
  EXPECT_EQ(UiCommon::PlayerRecordOrNull()->coin, 10);
}

// The gift waits for X1 or X2: the back button neither closes it nor leaves the match behind it.
TEST_F(RandomGiftTest, TheBackKeyLeavesTheGiftWaiting) {
  auto* ui = UiNode("HUD")->AddComponent<UIController>();
  ui->levelUpRewardPopupUI = popup;
  // With no popup open the call returns false. Once the gift is shown it returns true, so the key
  // counts as used although the popup stays.
  EXPECT_FALSE(ui->CloseTopPopup());
  popup->Show();
  EXPECT_TRUE(ui->CloseTopPopup());
  Run(1);
  EXPECT_TRUE(popup->GetNode()->ActiveSelf());
}

}  // namespace
}  // namespace MenuTest
