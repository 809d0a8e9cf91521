#include <gmock/gmock.h>

#include <vector>

#include "UiFixture.h"
#include "core/SignalHub.h"
#include "rules/GameSignals.h"
#include "support/LogCapture.h"
#include "ui/InGamePopups.h"
#include "ui/LosePopupUI.h"
#include "ui/ShopPopupUI.h"
#include "ui/TutorialTipPopupUI.h"
#include "ui/UIController.h"
#include "ui/UnlockItemPopupUI.h"

namespace UiTest {
namespace {

namespace fs = std::filesystem;
using namespace Tessel::InGamePopups;

// Takes the ancestors into account: a button inside a hidden popup is not shown even when its own
// flag is on.
bool Shown(Eng::Component* c) { return c->GetNode()->ActiveInHierarchy(); }

// The four popups as the game scene builds them, from the shipped configuration.
class InGamePopupsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Eng::Node* hud = UiNode("HUD");
    ui = hud->AddComponent<UIController>();
    ui->popupRoot = UiNode("Popups", hud);
    Build(scene, *ui, HudArt{}, Load(TestSupport::SourceDir() / "assets" / "config"));
    listening.emplace_back(GameCore::SignalHandler<BankrollUpdatedSignal>(
                               [this](const BankrollUpdatedSignal&) { ++bankrollSignals; }),
                           false);
    listening.emplace_back(GameCore::SignalHandler<ItemUpdatedSignal>(
                               [this](const ItemUpdatedSignal& s) { itemSignals.push_back(s.type); }),
                           false);
  }

  // The player record as it is on disk.
  const UserData& Saved() {
    // Loading a fresh DataSystem from the same folder means that a change made just in the live
    // record is not seen. The member keeps the system alive after the call, but the next call
    // replaces it, so the returned reference must not be held across calls.
    reread = std::make_shared<DataSystem>(dir.Path());
    reread->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    reread->Load();
    return *reread->Get<UserData>();
  }
  std::shared_ptr<DataSystem> reread;

  UIController* ui = nullptr;
  int bankrollSignals = 0;
  std::vector<PowerupType> itemSignals;
};

TEST_F(InGamePopupsTest, PopupsAreBuiltWhenFirstAskedForAndKeepTheirDrawingOrder) {
  EXPECT_FALSE(ui->losePopupUI.IfBuilt());
  EXPECT_FALSE(ui->shopPopupUI.IfBuilt());
  EXPECT_FALSE(ui->unlockItemPopupUI.IfBuilt());
  EXPECT_FALSE(ui->tutorialTipPopupUI.IfBuilt());
  EXPECT_TRUE(ui->losePopupUI) << "the scene has the popup, though it is not built yet";
  EXPECT_FALSE(ui->CloseTopPopup());
  EXPECT_FALSE(ui->unlockItemPopupUI.IfBuilt()) << "looking for an open popup builds none";

  // Opened in the reverse of their drawing order.
  UnlockItemPopupUI* unlock = ui->unlockItemPopupUI;
  ASSERT_TRUE(unlock);
  EXPECT_EQ(ui->unlockItemPopupUI.Get(), unlock) << "built once and kept";
  EXPECT_FALSE(Shown(unlock));
  LosePopupUI* lose = ui->losePopupUI;
  TutorialTipPopupUI* tip = ui->tutorialTipPopupUI;
  // Climbs to the ancestor directly under popupRoot, because sibling indexes can be compared only
  // between children of one parent. The popup must lie below popupRoot for the climb to stop
  // there.
  auto order = [&](Eng::Component* popup) {
    Eng::Node* n = popup->GetNode();
    while (n->Parent() != ui->popupRoot) n = n->Parent();
    return n->SiblingIndex();
  };
  // They were built as unlock, lose, tip, yet the siblings stand as tip, lose, unlock, so the
  // position does not depend on which popup was needed first.
  EXPECT_LT(order(tip), order(lose));
  EXPECT_LT(order(lose), order(unlock));
  EXPECT_FALSE(ui->shopPopupUI.IfBuilt());
}

TEST(InGamePopupsFormat, N0SeparatesThousands) {
  // 999 and 1000 lie on either side of the first separator, and -4500 shows that the sign does not
  // count as a digit.
  const std::pair<long long, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-4500, "-4,500"}};
  for (auto [value, text] : cases) EXPECT_EQ(LosePopupUI::FormatN0(value), text);
}

TEST_F(InGamePopupsTest, FirstLossOffersOnlyTheFreeContinueAndUsesItOnce) {
  UserData& user = LoadPlayer();
  LosePopupUI* lose = ui->losePopupUI;
  int continued = 0;
  // The arguments are the score, the target, the stage and the callback that continues the game.
  lose->Show(12345, 20000, 0, [&] { ++continued; });
  const auto& p = lose->GetParts();
  EXPECT_TRUE(Shown(lose));
  EXPECT_TRUE(Shown(p.buttonContinueFree));
  EXPECT_FALSE(Shown(p.buttonContinuePrice));
  EXPECT_EQ(p.textScores[0]->GetText(), "12,345");
  EXPECT_EQ(p.textTarget[0]->GetText(), "20,000");

  p.buttonContinueFree->onClick.Invoke();
  p.buttonContinueFree->onClick.Invoke();  // pressed again while it closes
  // Two presses give one continue: a popup that is already closing must not resume the game twice.
  EXPECT_EQ(continued, 1);
  EXPECT_TRUE(user.useFreeContinue);
  // The flag has to reach the disk, or a restart would hand out the free continue again.
  EXPECT_TRUE(Saved().useFreeContinue);
  Run(0.5f);
  EXPECT_FALSE(Shown(lose));
}

TEST_F(InGamePopupsTest, PaidContinueCostsTwoPerStageAndNeedsTheCoins) {
  UserData& user = LoadPlayer();
  // With the free continue spent, the popup offers the paid one instead.
  user.useFreeContinue = true;
  struct Case {
    int stage, coins;
    const char* caption;
    bool enabled;
  };
  // The price is 2 * (stage + 1): stage 0 costs 2, stage 4 costs 10 and stage 9 costs 20. Owning
  // exactly the price is enough, while 9 coins against 10 leave the button visible but disabled.
  const Case cases[] = {{0, 2, "Continue 2", true},
                        {4, 10, "Continue 10", true},
                        {4, 9, "Continue 10", false},
                        {9, 100, "Continue 20", true}};
  LosePopupUI* lose = ui->losePopupUI;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    user.coin = c.coins;
    // The popup is still open from the case before, so Show must refresh the caption and the
    // button state from the current record each time.
    lose->Show(100, 800, c.stage, nullptr);
    EXPECT_FALSE(Shown(lose->GetParts().buttonContinueFree));
    EXPECT_TRUE(Shown(lose->GetParts().buttonContinuePrice));
    EXPECT_EQ(lose->GetParts().textPrices[0]->GetText(), c.caption);
    EXPECT_EQ(lose->GetParts().buttonContinuePrice->interactable, c.enabled);
  }
}

TEST_F(InGamePopupsTest, PaidContinueTakesTheCoinsAndRefreshesCountersBeforeClosing) {
  UserData& user = LoadPlayer();
  user.useFreeContinue = true;
  user.coin = 25;
  LosePopupUI* lose = ui->losePopupUI;
  int continued = 0;
  lose->Show(100, 800, 4, [&] { ++continued; });
  // Short again after the button was enabled: no continue without paying.
  user.coin = 9;
  lose->GetParts().buttonContinuePrice->onClick.Invoke();
  Step();
  EXPECT_EQ(continued, 0);
  EXPECT_EQ(user.coin, 9);
  EXPECT_EQ(bankrollSignals, 0);
  EXPECT_TRUE(lose->IsOpen());

  user.coin = 25;
  lose->GetParts().buttonContinuePrice->onClick.Invoke();
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(user.coin, 15);
  EXPECT_EQ(Saved().coin, 15);
  Step();
  EXPECT_EQ(bankrollSignals, 1);
  EXPECT_TRUE(Shown(lose));
  Run(0.5f);
  EXPECT_FALSE(Shown(lose));
}

TEST_F(InGamePopupsTest, ShopFillsTheSlotsOfThePage) {
  LoadPlayer();
  ShopPopupUI* shop = ui->shopPopupUI;
  shop->Show(PowerupType::Rocket, nullptr, nullptr);
  const auto& p = shop->GetParts();
  EXPECT_TRUE(Shown(shop));
  EXPECT_EQ(p.textTitles[0]->GetText(), "Rocket");
  ASSERT_EQ(p.itemUIs.size(), 3u);
  const auto& first = p.itemUIs[0]->GetParts();
  EXPECT_EQ(first.textQuantities[0]->GetText(), "x1");
  EXPECT_EQ(first.textPrices[0]->GetText(), "15");
  EXPECT_FALSE(first.imgSale->GetNode()->ActiveSelf()) << "an offer without a sale shows no badge";
  const auto& second = p.itemUIs[1]->GetParts();
  EXPECT_TRUE(second.imgSale->GetNode()->ActiveSelf());
  EXPECT_EQ(second.textSale->GetText(), "-20%");
}

TEST_F(InGamePopupsTest, ShopHidesSlotsBeyondThePageAndSkipsUnknownBadges) {
  LoadPlayer();
  // A copy of the parts lets the test change badges and pages for a second shop without altering
  // those of the built one.
  ShopPopupUI::Parts p = ui->shopPopupUI->GetParts();
  p.saleSpriteConfigs.erase(p.saleSpriteConfigs.begin());  // no badge for Off_20 any more
  p.shopConfigs = {
      {PowerupType::Bomb, nullptr, "Bomb", "Boom", {{SaleType::None, 1, 5}, {SaleType::Off_20, 3, 12}}}};
  ShopPopupUI* shop = UiNode("Shop2")->AddComponent<ShopPopupUI>(p);
  shop->Show(PowerupType::Bomb, nullptr, nullptr);
  // The slots are borrowed from the hidden built shop: look at their own flags.
  EXPECT_TRUE(p.itemUIs[0]->GetNode()->ActiveSelf());
  EXPECT_TRUE(p.itemUIs[1]->GetNode()->ActiveSelf());
  // This offer is on sale, but no picture is configured for its sale type. The badge is hidden and
  // the offer itself stays.
  EXPECT_FALSE(p.itemUIs[1]->GetParts().imgSale->GetNode()->ActiveSelf());
  // The page has two offers for three slots, so the last slot is switched off.
  EXPECT_FALSE(p.itemUIs[2]->GetNode()->ActiveSelf());
}

TEST_F(InGamePopupsTest, BuyingTakesCoinsAddsStockSavesAndStaysOpen) {
  UserData& user = LoadPlayer();
  user.coin = 25;
  user.powerupQuantities[PowerupType::Shuffle] = 1;
  ShopPopupUI::Parts p = ui->shopPopupUI->GetParts();
  ShopPopupUI* shop = ui->shopPopupUI;
  int nec = 0;
  shop->Show(PowerupType::Shuffle, nullptr, [&] { ++nec; });
  // Three pieces for 10 coins: 25 coins become 15 and the stock goes from 1 to 4.
  shop->OnBuyItem({SaleType::None, 3, 10});
  EXPECT_EQ(user.coin, 15);
  EXPECT_EQ(user.powerupQuantities[PowerupType::Shuffle], 4);
  const UserData& saved = Saved();
  EXPECT_EQ(saved.coin, 15);
  EXPECT_EQ(saved.powerupQuantities.at(PowerupType::Shuffle), 4);
  Step();
  EXPECT_EQ(itemSignals, std::vector<PowerupType>{PowerupType::Shuffle});
  EXPECT_EQ(bankrollSignals, 1);
  // A closing animation would have ended by now, so a visible shop means that buying did not start
  // one.
  Run(0.6f);
  EXPECT_TRUE(Shown(shop));

  // Through a slot's button: the shipped second offer of the page is 3 for 24 coins.
  p.itemUIs[1]->GetParts().button->onClick.Invoke();
  // 24 coins are asked and 15 are left, so the third argument of Show is called and neither coins
  // nor stock change.
  EXPECT_EQ(nec, 1);
  EXPECT_EQ(user.coin, 15);
  EXPECT_EQ(user.powerupQuantities[PowerupType::Shuffle], 4);
}

TEST_F(InGamePopupsTest, ShopWithoutAPageLogsAndStaysHidden) {
  LoadPlayer();
  ShopPopupUI::Parts p = ui->shopPopupUI->GetParts();
  p.shopConfigs.clear();
  ShopPopupUI* shop = UiNode("Shop2")->AddComponent<ShopPopupUI>(p);
  // Hidden beforehand, so the last check can tell whether Show turned the popup on despite finding
  // no page.
  shop->GetNode()->SetActive(false);
  TestSupport::LogCapture log;
  shop->Show(PowerupType::Bomb, nullptr, nullptr);
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, "Something is wrong!"), 1);
  EXPECT_FALSE(shop->GetNode()->ActiveSelf());
}

TEST_F(InGamePopupsTest, ClosingTheShopCallsBackAtOnceAndHidesAfterTheAnimation) {
  LoadPlayer();
  ShopPopupUI* shop = ui->shopPopupUI;
  int closed = 0;
  shop->Show(
      PowerupType::Bomb, [&] { ++closed; }, nullptr);
  Run(0.5f);
  shop->GetParts().buttonClose->onClick.Invoke();
  // The callback runs within the press itself, while the popup stays visible until its animation
  // ends. A caller cannot take the callback to mean that the shop is gone.
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(Shown(shop));
  Run(0.5f);
  EXPECT_FALSE(Shown(shop));
}

TEST_F(InGamePopupsTest, TheDisplayOpensTheShopOverItsCoverAndTakesItAwayOnClosing) {
  UserData& user = LoadPlayer();
  user.coin = 5;
  // The fixture builds the popups without the rest of the display, so the test supplies the cover
  // that OpenShopUI brings up.
  ui->imgCover = UiNode("ImgCover", ui->GetNode())->AddComponent<Eng::Image>();
  ui->imgCover->GetNode()->SetActive(false);
  ui->OpenShopUI(PowerupType::Bomb);
  ShopPopupUI* shop = ui->shopPopupUI;
  EXPECT_TRUE(Shown(shop));
  EXPECT_EQ(shop->CurrentType(), PowerupType::Bomb);
  EXPECT_TRUE(Shown(ui->imgCover));
  EXPECT_TRUE(ui->imgCover->raycastTarget);
  Run(0.5f);

  shop->GetParts().itemUIs[0]->GetParts().button->onClick.Invoke();  // 20 coins wanted, 5 owned
  EXPECT_EQ(user.coin, 5);
  EXPECT_EQ(user.powerupQuantities[PowerupType::Bomb], 3);
  EXPECT_TRUE(Shown(shop));

  shop->GetParts().buttonClose->onClick.Invoke();
  // Long enough for both the shop's closing animation and the delayed removal of the cover.
  Run(0.6f);
  EXPECT_FALSE(Shown(shop));
  EXPECT_FALSE(Shown(ui->imgCover));
}

TEST_F(InGamePopupsTest, ClosingTheUnlockPopupRecordsTheUnlockOnce) {
  UserData& user = LoadPlayer();
  UnlockItemPopupUI* unlock = ui->unlockItemPopupUI;
  int closed = 0;
  unlock->Show(PowerupType::Rocket, [&] { ++closed; });
  // Each entry ties a type to its group of nodes, and just the group of the type passed to Show
  // may be on.
  for (const auto& data : unlock->GetParts().datas)
    EXPECT_EQ(data.infoGroup->ActiveSelf(), data.type == PowerupType::Rocket) << static_cast<int>(data.type);
  EXPECT_FALSE(user.powerupUnlocked[PowerupType::Rocket]) << "only closing records it";
  // The second press comes while the popup is closing and must not run the callback again.
  unlock->GetParts().buttonClose->onClick.Invoke();
  unlock->GetParts().buttonClose->onClick.Invoke();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(user.powerupUnlocked[PowerupType::Rocket]);
  // Read back from disk, because an unlock kept only in memory would be lost at the next start.
  EXPECT_TRUE(Saved().powerupUnlocked.at(PowerupType::Rocket));
  Run(0.5f);
  EXPECT_FALSE(Shown(unlock));
}

TEST_F(InGamePopupsTest, TutorialTipShowsOneTipAndCatchesNoTouches) {
  TutorialTipPopupUI* tip = ui->tutorialTipPopupUI;
  tip->Show(PowerupType::Bomb);
  for (const auto& data : tip->Datas())
    EXPECT_EQ(data.infoGroup->ActiveSelf(), data.type == PowerupType::Bomb) << static_cast<int>(data.type);
  bool catches = false;
  // Walks the popup's nodes and picks out the graphics among their components. A single one with
  // raycastTarget set makes catches true, and such a tip would take touches meant for what lies
  // beneath it.
  tip->GetNode()->Visit(
      [&](Eng::Node& n) {
        for (const auto& c : n.Components())
          if (auto* g = dynamic_cast<Eng::Graphic*>(c.get())) catches = catches || g->raycastTarget;
      },
      false);
  EXPECT_FALSE(catches);
  Run(0.5f);
  // Hide starts an animation, so the tip is still visible right after the call and gone half a
  // second later.
  tip->Hide();
  EXPECT_TRUE(Shown(tip));
  Run(0.5f);
  EXPECT_FALSE(Shown(tip));
}

// ---- Configuration files ----

class PopupConfigTest : public ::testing::Test {
 protected:
  // Writes the text under the given name and loads it with the loader that the name selects:
  // kShopFile goes to LoadShopPages, another name to LoadTexts. An empty result means that no
  // PopupConfigError was thrown. Other exceptions are not caught here and fail the test.
  std::string ErrorOf(const char* file, const std::string& json) {
    TestSupport::WriteFile(dir / file, json);
    try {
      if (std::string(file) == kShopFile)
        LoadShopPages(dir / file);
      else
        LoadTexts(dir / file);
    } catch (const PopupConfigError& e) {
      return e.what();
    }
    return "";
  }
  TestSupport::TempDir dir;
};

TEST_F(PopupConfigTest, ShippedFilesCoverEveryPowerup) {
  const PopupConfig config = Load(TestSupport::SourceDir() / "assets" / "config");
  // One entry each for ChangeColor, Shuffle, Rocket and Bomb; None needs no texts and no page.
  ASSERT_EQ(config.shopPages.size(), 4u);
  ASSERT_EQ(config.texts.size(), 4u);
  for (const auto& page : config.shopPages) EXPECT_FALSE(page.items.empty());
}

TEST_F(PopupConfigTest, BadFilesNameTheFileTheFieldAndWhatWasExpected) {
  // Three valid entries with Bomb left out, so that the missing type is the one thing to report.
  const std::string okTexts =
      R"({"type": "ChangeColor", "title": "a", "info": "b", "tip": "c"}, {"type": "Shuffle", "title": "a", "info": "b", "tip": "c"},
         {"type": "Rocket", "title": "a", "info": "b", "tip": "c"})";
  struct Case {
    const char* file;
    std::string json;
    const char* message;
  };
  // Paths in the messages count from 0: pages[0].items[0] is the first offer of the first page.
  // The "Laser" page lacks its other fields too, yet the type is what gets reported. A quantity of
  // 0 lies just below the accepted range of 1 to 999.
  const Case cases[] = {
      {kShopFile, "{", "expected JSON text"},
      {kShopFile, R"({"pages": 3})", "pages: expected a list, found 3"},
      {kShopFile, R"({"pages": [{"type": "Laser"}]})",
       R"(pages[0].type: expected "ChangeColor", "Shuffle", "Rocket" or "Bomb", found "Laser")"},
      {kShopFile,
       R"({"pages": [{"type": "Bomb", "sprite": "b", "title": "t", "info": "i", "items": [{"saleType": "Off_50", "quantity": 1, "price": 1}]}]})",
       R"(pages[0].items[0].saleType: expected "None", "Off_20" or "Off_30", found "Off_50")"},
      {kShopFile,
       R"({"pages": [{"type": "Bomb", "sprite": "b", "title": "t", "info": "i", "items": [{"saleType": "None", "quantity": 0, "price": 1}]}]})",
       "pages[0].items[0].quantity: expected a whole number from 1 to 999, found 0"},
      {kShopFile, R"({"pages": [{"type": "Bomb", "sprite": "b", "info": "i", "items": []}]})",
       "pages[0].title: expected a non-empty text, but the field is missing"},
      {kTextsFile, R"({"powerups": [)" + okTexts + "]}", R"(powerups: expected an entry for "Bomb")"},
      {kTextsFile, R"({"powerups": [{"type": "Bomb", "title": "", "info": "b", "tip": "c"}]})",
       R"(powerups[0].title: expected a non-empty text, found "")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string error = ErrorOf(c.file, c.json);
    // The message must carry the path of the file as well as the fault, and matching substrings
    // leaves the wording between the two open.
    EXPECT_THAT(error, testing::HasSubstr((dir / c.file).string()));
    EXPECT_THAT(error, testing::HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace UiTest
