#include <cmath>
#include <memory>

#include "MenuFixture.h"
#include "menus/SpinPopupLayout.h"
#include "menus/SpinPopupUI.h"
#include "platform/random/Random.h"
#include "support/SwitchableRandom.h"
#include "ui/PresentationSignals.h"
#include "ui/UiCommon.h"

namespace MenuTest {
namespace {

float Mod360(float degrees) { return degrees - 360.f * std::floor(degrees / 360.f); }

// The wheel with the shipped segments over a scripted ad network, and the spin's signals counted.
class SpinPopupTest : public RewardedAdFixture {
 protected:
  void SetUp() override {
    RewardedAdFixture::SetUp();
    UserData& user = LoadPlayer();
    user.coin = 10;
    user.powerupQuantities[PowerupType::ChangeColor] = 1;
    items = SpinItems::Load(TestSupport::SourceDir() / "assets" / "config" / SpinItems::kFile);
    UiLayout l(scene, art, kDisplayLook);
    popup = SpinPopupLayout::Build(l, CanvasRoot(), items, wheel);
    listening.emplace_back(GameCore::SignalHandler<SpinSignal>([this](const SpinSignal&) { ++spins; }),
                           false);
    listening.emplace_back(
        GameCore::SignalHandler<SpinCompletedSignal>([this](const SpinCompletedSignal&) { ++stops; }), false);
  }

  Eng::Node* Wheel() const { return popup->GetParts().tfSpin; }
  // Watches an ad to its end and steps until the prize has been drawn.
  void WatchAd() {
    network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::Complete});
    popup->GetParts().buttonSpin->onClick.Invoke();
    for (int i = 0; i < 10 && !popup->IsSpinning(); ++i) Step();
    ASSERT_TRUE(popup->IsSpinning());
  }

  std::vector<SpinItemConfig> items;
  // The wheel's stream, handed to it once; a test puts in the draws it wants before a spin.
  std::shared_ptr<TestSupport::SwitchableRandom> wheel = std::make_shared<TestSupport::SwitchableRandom>(1);
  SpinPopupUI* popup = nullptr;
  int spins = 0;
  int stops = 0;
};

// The reward arrives while the ad is still on screen: the prize is saved then, but the wheel waits
// for the ad to close, so that the player sees it turn.
TEST_F(SpinPopupTest, TheWheelTurnsOnlyOnceTheAdHasClosed) {
  wheel->Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{3, 4}));
  ReadyAd();
  popup->Show(nullptr);
  Run(SpinPopupUI::kFadeSeconds);
  network->QueueShow(AdFormat::Rewarded, ShowOutcome{ShowOutcome::Kind::Watch});
  popup->GetParts().buttonSpin->onClick.Invoke();
  Run(Platform::Ads::TestAdNetwork::kRewardedDuration + 1);
  ASSERT_TRUE(network->IsRewardEarned());
  ASSERT_TRUE(network->ShowingFormat().has_value()) << "the ad is still up";
  EXPECT_EQ(Saved().powerupQuantities.at(PowerupType::ChangeColor), 1 + items[3].quantity);
  EXPECT_FALSE(popup->GetParts().buttonSpin->interactable);
  EXPECT_EQ(Wheel()->LocalRotation(), 0.f) << "the wheel turned behind the ad";
  EXPECT_EQ(spins, 0);

  ASSERT_TRUE(network->TapClose());
  for (int i = 0; i < 5 && spins == 0; ++i) Step();
  EXPECT_EQ(spins, 1);
  Step();
  EXPECT_LT(Wheel()->LocalRotation(), 0.f);
  Run(SpinPopupUI::kTurnSeconds);
  EXPECT_NEAR(Mod360(Wheel()->LocalRotation()), 135.f, 0.01f);
}

TEST_F(SpinPopupTest, SegmentsFollowOneAnotherClockwiseFromTheTop) {
  ASSERT_EQ(popup->ItemUIs().size(), 8u);
  EXPECT_FLOAT_EQ(popup->StepAngle(), 45);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_FLOAT_EQ(popup->ItemUIs()[i]->GetNode()->LocalRotation(), -45.f * static_cast<float>(i));
    EXPECT_EQ(popup->ItemUIs()[i]->Texts()[0]->GetText(), std::to_string(items[i].quantity));
  }
  EXPECT_EQ(popup->GetParts().textPowerups[0]->GetText(), "1");
}

TEST_F(SpinPopupTest, ThePrizeIsSavedBeforeTheWheelTurnsAndTheWheelStopsOnIt) {
  // Segment 3 pays two change-colours; four turns.
  ASSERT_EQ(items[3].reward, SpinReward::ChangeColor);
  wheel->Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{3, 4}));
  ReadyAd();
  popup->Show(nullptr);
  Run(SpinPopupUI::kFadeSeconds);
  WatchAd();
  // The frame the wheel starts to turn, the prize is already on disk.
  EXPECT_LT(Wheel()->LocalRotation(), 0.f);
  EXPECT_GT(Wheel()->LocalRotation(), -15.f);
  EXPECT_EQ(Saved().powerupQuantities.at(PowerupType::ChangeColor), 1 + items[3].quantity);

  Run(SpinPopupUI::kTurnSeconds);
  EXPECT_NEAR(Wheel()->LocalRotation(), 135.f - 4 * 360.f, 0.01f);
  EXPECT_NEAR(Mod360(Wheel()->LocalRotation()), 135.f, 0.01f);
  EXPECT_EQ(spins, 1);
  EXPECT_EQ(stops, 0);
  Run(SpinPopupUI::kStopSeconds);
  EXPECT_EQ(stops, 1);
  // The counter catches up when the icon lands there.
  EXPECT_EQ(popup->GetParts().textPowerups[0]->GetText(), "1");
  Run(SpinPopupUI::kFlightSeconds);
  EXPECT_EQ(popup->GetParts().textPowerups[0]->GetText(), "3");
  EXPECT_FALSE(popup->IsSpinning());
  EXPECT_EQ(coinFlying, 0);
  EXPECT_EQ(bankrollUpdated, 0);
}

// The whoosh is over in well under a second of a four-second turn: the wheel ticks once for every
// segment edge that passes the pointer, fast at first and slower to the end, and not once it stops.
TEST_F(SpinPopupTest, TheWheelTicksAsEachSegmentPassesThePointer) {
  std::vector<float> ticks;
  float now = 0;
  listening.emplace_back(
      GameCore::SignalHandler<SpinTickSignal>([&](const SpinTickSignal&) { ticks.push_back(now); }), false);
  wheel->Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{3, 4}));
  ReadyAd();
  popup->Show(nullptr);
  Run(SpinPopupUI::kFadeSeconds);
  WatchAd();
  const float total =
      SpinPopupUI::kTurnSeconds + SpinPopupUI::kStopSeconds + SpinPopupUI::kFlightSeconds + 0.5f;
  for (; now < total; now += kDt) Step();
  // From 0 to 135 - 4 x 360 degrees: 29 edges half a segment either side of a centre.
  ASSERT_EQ(ticks.size(), 29u);
  EXPECT_LT(ticks.front(), 0.2f);
  EXPECT_GT(ticks.back(), 3.f) << "the last edges pass late, as the wheel slows";
  EXPECT_LT(ticks.back(), SpinPopupUI::kTurnSeconds);
  EXPECT_GT(ticks[2] - ticks[1], 0.f);
  EXPECT_GT(ticks[28] - ticks[27], 4 * (ticks[2] - ticks[1])) << "ticks slow down with the wheel";
}

TEST_F(SpinPopupTest, TwoSpinsInARowEachStopExactlyOnTheirSegment) {
  struct Draw {
    int segment;
    int turns;
  };
  const Draw draws[] = {{3, 4}, {6, 5}, {6, 4}, {0, 5}};
  std::vector<int> script;
  for (const Draw d : draws) script.insert(script.end(), {d.segment, d.turns});
  wheel->Use(std::make_shared<Platform::ScriptedRandom>(script));
  popup->Show(nullptr);
  int coins = 10;
  for (const Draw d : draws) {
    ReadyAd();
    // Where the last spin stopped, in one turn, as the wheel counts it.
    const float before = Mod360(Wheel()->LocalRotation());
    WatchAd();
    Run(SpinPopupUI::kTurnSeconds + SpinPopupUI::kStopSeconds + SpinPopupUI::kFlightSeconds);
    const float turned = before - Wheel()->LocalRotation();
    EXPECT_NEAR(Mod360(Wheel()->LocalRotation()), Mod360(45.f * static_cast<float>(d.segment)), 0.01f)
        << d.segment;
    // At least the drawn turns, and never a whole turn more.
    EXPECT_GT(turned, 360.f * static_cast<float>(d.turns) - 360.f) << d.segment;
    EXPECT_LT(turned, 360.f * static_cast<float>(d.turns) + 360.f) << d.segment;
    if (items[static_cast<std::size_t>(d.segment)].reward == SpinReward::Coin)
      coins += items[static_cast<std::size_t>(d.segment)].quantity;
    EXPECT_EQ(Saved().coin, coins);
  }
  // Segment 6 (twice) and segment 0 pay coins: each flight ends with the counters' refresh.
  EXPECT_EQ(coinFlying, 3);
  EXPECT_EQ(bankrollUpdated, 3);
  EXPECT_EQ(spins, 4);
  EXPECT_EQ(stops, 4);
}

TEST_F(SpinPopupTest, TheSpinButtonWaitsForAnAdAndForThePrizeToLand) {
  Eng::Button* button = popup->GetParts().buttonSpin;
  popup->Show(nullptr);
  Step();
  EXPECT_FALSE(button->interactable);
  button->onClick.Invoke();  // no advertisement: nothing happens
  EXPECT_EQ(network->ShowCount(AdFormat::Rewarded), 0);

  ReadyAd();
  Run(SpinPopupUI::kCheckSeconds);
  EXPECT_TRUE(button->interactable);
  WatchAd();
  EXPECT_FALSE(button->interactable);
  // Another advertisement is ready long before the prize lands; the button still waits for it.
  network->QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill());
  Run(SpinPopupUI::kTurnSeconds + SpinPopupUI::kStopSeconds);
  ASSERT_TRUE(VAD::IsRewardedReady());
  EXPECT_FALSE(button->interactable);
  button->onClick.Invoke();
  EXPECT_EQ(network->ShowCount(AdFormat::Rewarded), 1);
  Run(SpinPopupUI::kFlightSeconds);
  EXPECT_TRUE(button->interactable);
}

TEST_F(SpinPopupTest, AZeroPrizeStillTurnsAndSaves) {
  UiLayout l(scene, art, kDisplayLook);
  SpinPopupUI* zero = SpinPopupLayout::Build(
      l, CanvasRoot(), {{SpinReward::ChangeColor, 0, "powerup_change_color"}, {SpinReward::Coin, 5, "coin"}},
      wheel);
  popup = zero;
  wheel->Use(std::make_shared<Platform::ScriptedRandom>(std::vector<int>{0, 5}));
  ReadyAd();
  zero->Show(nullptr);
  WatchAd();
  Run(SpinPopupUI::kTurnSeconds + SpinPopupUI::kStopSeconds + SpinPopupUI::kFlightSeconds);
  EXPECT_NEAR(Wheel()->LocalRotation(), -5 * 360.f, 0.01f);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(zero->IsSpinning());
  EXPECT_EQ(Saved().powerupQuantities.at(PowerupType::ChangeColor), 1);
}

TEST_F(SpinPopupTest, TheMenuFadesOutForTheWheelAndBackWhenItCloses) {
  UiCommon::PlayerRecordOrNull()->receiveWelcomeGift = true;
  BuildMenu();
  Step();
  Eng::CanvasGroup* menuGroup = Menu().mainMenuCanvasGroup;
  Menu().buttonSpin->onClick.Invoke();
  Menu().buttonSpin->onClick.Invoke();  // a second press on the way out changes nothing
  SpinPopupUI* wheel = menu->GetSpinPopupUI();
  ASSERT_TRUE(wheel);
  EXPECT_FALSE(menuGroup->blocksRaycasts);
  EXPECT_FALSE(Shown(wheel));
  Run(SpinPopupUI::kFadeSeconds);
  EXPECT_FLOAT_EQ(menuGroup->alpha, 0);
  EXPECT_TRUE(wheel->IsOpen());
  Run(SpinPopupUI::kFadeSeconds);
  EXPECT_FLOAT_EQ(wheel->GetParts().canvasGroup->alpha, 1);

  wheel->GetParts().buttonClose->onClick.Invoke();
  EXPECT_FALSE(wheel->GetParts().canvasGroup->blocksRaycasts);
  Run(SpinPopupUI::kFadeSeconds);
  EXPECT_FALSE(Shown(wheel));
  Run(SpinPopupUI::kFadeSeconds);
  EXPECT_FLOAT_EQ(menuGroup->alpha, 1);
  EXPECT_TRUE(menuGroup->blocksRaycasts);
  // Opened again, it is the same wheel, where it stopped.
  Menu().buttonSpin->onClick.Invoke();
  EXPECT_EQ(menu->GetSpinPopupUI(), wheel);
}

}  // namespace
}  // namespace MenuTest
