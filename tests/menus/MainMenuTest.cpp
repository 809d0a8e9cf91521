#include <gmock/gmock.h>

#include "MenuFixture.h"
#include "menus/NewGameConfirmPopupUI.h"
#include "menus/RecordPopupUI.h"
#include "menus/SpinPopupUI.h"
#include "persistence/DailyRecord.h"
#include "persistence/MemCache.h"
#include "platform/clock/Clock.h"
#include "rules/DailyBoard.h"
#include "rules/GameRequests.h"
#include "rules/SaveGameFormat.h"
#include "support/LogCapture.h"
#include "ui/IAudioSystem.h"
#include "ui/SettingPopupUI.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/ThemePopupUI.h"
#include "ui/WelcomeGiftPopupUI.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

class MainMenuTest : public MenuFixture {
 protected:
  void TearDown() override {
    GameCore::Locator<IAudioSystem>::Set(nullptr);
    MenuFixture::TearDown();
  }
  fs::path SaveFile() const { return dir.Path() / SaveGameFormat::kFileName; }
  void WriteSaveFile() { TestSupport::WriteFile(SaveFile(), "{}"); }
  // A player who has had the welcome gift, so that it does not cover the menu.
  UserData& Player() {
    UserData& user = LoadPlayer();
    user.receiveWelcomeGift = true;
    return user;
  }
  void Click(Eng::Button* b) {
    ASSERT_TRUE(b);
    b->onClick.Invoke();
  }
};

class SilentAudio final : public IAudioSystem {
 public:
  bool EnableSound() const override { return true; }
  void SetEnableSound(bool) override {}
  bool EnableMusic() const override { return true; }
  void SetEnableMusic(bool) override {}
  float MusicVolume() const override { return volume; }
  void SetMusicVolume(float v) override { volume = v; }
  void Initialize(const Platform::Audio::AudioList&) override {}
  void PlayEffect(const std::string&) override {}
  void PlayMusic(const std::string&) override {}
  // Starts away from 1, so that the menu setting full volume can be seen.
  float volume = 0.3f;
};

TEST_F(MainMenuTest, WithoutSavedMatchOrRecordsNewGameStartsAtOnce) {
  Player();
  auto audio = std::make_shared<SilentAudio>();
  GameCore::Locator<IAudioSystem>::Set(audio);
  BuildMenu();
  Step();
  EXPECT_FALSE(Menu().buttonContinue->interactable);
  EXPECT_FALSE(Menu().buttonMyRecord->interactable);
  EXPECT_EQ(audio->volume, 1.f);
  Click(Menu().buttonNewGame);
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));
  EXPECT_FALSE(Shown(Menu().newGameConfirmPopupUI));
}

TEST_F(MainMenuTest, DailyShowsTodaysBestAndStreakAndOpensTodaysBoard) {
  constexpr std::int64_t kDay = 20823;
  Player();
  DailyRecord& daily = *system->Get<DailyRecord>();
  daily.RecordResult(kDay - 2, 100);
  daily.RecordResult(kDay - 1, 900);
  daily.RecordResult(kDay, 4210);
  // Late in the day: the date is UTC's whatever the hour.
  Platform::Clock::Set(std::make_shared<Platform::FakeClock>(
      Platform::UtcTime{std::chrono::seconds(kDay * 86400 + 86399)}, std::chrono::minutes(120)));
  BuildMenu();
  Step();
  EXPECT_EQ(Menu().textDailyBest->GetText(), "Best 4,210");
  EXPECT_EQ(Menu().textDailyStreak->GetText(), "Streak: 3 days");
  Click(Menu().buttonDaily);
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));
  auto request = MemCache::Get<DailyBoard::Request>(DailyBoard::kCacheKey, true);
  Platform::Clock::Reset();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->day, kDay);
}

// Pressing No keeps the saved match and loads nothing; pressing Yes deletes the file and starts
// the game.
TEST_F(MainMenuTest, WithSavedMatchNewGameAsksFirst) {
  Player().matchRecords = {{4, 900, true}};
  WriteSaveFile();
  BuildMenu();
  Step();
  EXPECT_TRUE(Menu().buttonContinue->interactable);
  EXPECT_TRUE(Menu().buttonMyRecord->interactable);

  Click(Menu().buttonNewGame);
  EXPECT_TRUE(Shown(Menu().newGameConfirmPopupUI));
  Click(Menu().newGameConfirmPopupUI->GetNode()->Find("Panel/ButtonNo")->GetComponent<Eng::Button>());
  // Gives the closing animation time to end before the popup is checked and used again.
  Run(0.6f);
  EXPECT_FALSE(Shown(Menu().newGameConfirmPopupUI));
  EXPECT_TRUE(fs::exists(SaveFile()));
  EXPECT_TRUE(loaded.empty());

  Click(Menu().buttonNewGame);
  Eng::Button* yes =
      Menu().newGameConfirmPopupUI->GetNode()->Find("Panel/ButtonYes")->GetComponent<Eng::Button>();
  Click(yes);
  Click(yes);  // pressed again while it closes
  EXPECT_FALSE(fs::exists(SaveFile()));
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));

  Click(Menu().buttonContinue);
  // One load from Yes and one from Continue; the second press on Yes added none.
  EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(MainMenuTest, NewPlayerGetsTheWelcomeGiftOnceAndSavedBeforeTheClaim) {
  // Used instead of Player(), which would mark the gift as received.
  LoadPlayer();
  BuildMenu();
  WelcomeGiftPopupUI* gift = Menu().welcomeGiftPopupUI;
  // The gift appears between 0.4 and 0.6 seconds after the menu is built.
  Run(0.4f);
  EXPECT_FALSE(Shown(gift));
  Run(0.2f);
  ASSERT_TRUE(Shown(gift));
  EXPECT_EQ(gift->GetParts().textQuantities[0]->GetText(), "+100");
  // In the record before any coin flies: closing the game now loses nothing.
  EXPECT_EQ(Saved().coin, 100);
  EXPECT_TRUE(Saved().receiveWelcomeGift);

  Run(0.5f);
  gift->GetParts().btnClaim->onClick.Invoke();
  gift->GetParts().btnClaim->onClick.Invoke();
  Step();
  // Two presses, one flight of coins.
  EXPECT_EQ(coinFlying, 1);
  Run(1.2f);
  EXPECT_EQ(bankrollUpdated, 0);
  // The balance display is updated once, between 1.2 and 1.4 seconds of flight.
  Run(0.2f);
  EXPECT_EQ(bankrollUpdated, 1);
  Run(1.8f);
  EXPECT_FALSE(Shown(gift));
  // Still 100: the claim plays the animation and does not pay a second time.
  EXPECT_EQ(Saved().coin, 100);

  // The next visit of the menu offers nothing.
  scene.DestroyAll();
  BuildMenu();
  Run(1);
  EXPECT_FALSE(Shown(Menu().welcomeGiftPopupUI));
  EXPECT_EQ(Saved().coin, 100);
}

TEST_F(MainMenuTest, ChestAreaFollowsTheFurthestStage) {
  // The shipped chests are due at 0-based stages 2, 5, 10 and 15.
  struct Case {
    // Both are 0-based stages; a lastReceived of 0 goes with no chest taken yet.
    int maxStage, lastReceived;
    bool open;
    const char* level;
  };
  // Labels count from 1, so the chest due at stage 2 reads "Stage 3". With maxStage 4 and the
  // chest of 2 taken, the next is due at 5 and reads "Stage 6"; reaching 5 opens it.
  const Case cases[] = {{0, 0, false, "Stage 3"}, {1, 0, false, "Stage 3"}, {2, 0, true, ""},
                        {4, 2, false, "Stage 6"}, {5, 2, true, ""},         {7, 5, false, "Stage 11"}};
  UserData& user = Player();
  for (const Case& c : cases) {
    user.maxStage = c.maxStage;
    user.lastReceivedRewardStage = c.lastReceived;
    BuildMenu();
    Step();
    const std::string at = "maxStage " + std::to_string(c.maxStage);
    EXPECT_EQ(Shown(Menu().textRewardOpens[0]), c.open) << at;
    EXPECT_EQ(Shown(Menu().textRewardLevels[0]), !c.open) << at;
    EXPECT_EQ(Shown(Menu().textRewardCompletes[0]), !c.open) << at;
    EXPECT_EQ(Menu().buttonChest->interactable, c.open) << at;
    if (!c.open) {
      EXPECT_EQ(Menu().textRewardLevels[0]->GetText(), c.level) << at;
    }
    // Each row needs a new menu, as the chest area is read from the record when it is built.
    scene.DestroyAll();
  }
}

TEST_F(MainMenuTest, ChestClaimIsSavedBeforeItsAnimationAndPaysOnce) {
  UserData& user = Player();
  user.maxStage = 3;
  user.coin = 7;
  // Read before the claim, so the check holds for whatever count a new player starts with.
  const int colours = user.powerupQuantities[PowerupType::ChangeColor];
  BuildMenu();
  Step();
  Click(Menu().buttonChest);
  StageRewardPopupUI* chest = Menu().stageRewardPopupUI;
  ASSERT_TRUE(Shown(chest));
  EXPECT_EQ(chest->GetParts().items[0]->GetNode()->Find("Text")->GetComponent<Eng::Text>()->GetText(), "30");
  Run(0.6f);
  Click(chest->GetParts().buttonOpen);
  // The claim button appears after the opening animation.
  Run(2.5f);
  ASSERT_TRUE(Shown(chest->GetParts().buttonClaim));
  Click(chest->GetParts().buttonClaim);
  Click(chest->GetParts().buttonClaim);  // a second press while it closes
  // Leaving the scene half way through the flight: the record on disk already holds the chest.
  Run(0.4f);
  const UserData& saved = Saved();
  // 7 coins plus the 30 in the chest, added once despite the two presses.
  EXPECT_EQ(saved.coin, 37);
  EXPECT_EQ(saved.powerupQuantities.at(PowerupType::ChangeColor), colours + 1);
  EXPECT_EQ(saved.lastReceivedRewardStage, 2);
  Run(2.5f);
  EXPECT_EQ(bankrollUpdated, 1);
  EXPECT_THAT(items, testing::ElementsAre(PowerupType::ChangeColor, PowerupType::Rocket));
  EXPECT_EQ(Saved().coin, 37);
  // Hiding refreshed the chest area: the next chest is ahead.
  EXPECT_FALSE(Menu().buttonChest->interactable);
  // With maxStage 3 and the chest of stage 2 taken, the next one is due at stage 5.
  EXPECT_EQ(Menu().textRewardLevels[0]->GetText(), "Stage 6");
  Run(0.6f);
  EXPECT_FALSE(Shown(chest));
}

// A chest shows what it gives: no row of 0, and no rocket row or rocket counter while the Rocket is
// locked; the rows shown fly to the top places. A locked share is credited all the same.
TEST_F(MainMenuTest, ChestRowsLeaveOutNothingAndLockedPowerups) {
  struct Case {
    int maxStage, lastReceived;
    bool rocketUnlocked;
    bool rows[StageRewardPopupUI::kRows];
  };
  // The shipped first chest gives no rocket; the second gives one.
  const Case cases[] = {{2, 0, true, {true, true, false}},
                        {5, 2, false, {true, true, false}},
                        {5, 2, true, {true, true, true}}};
  UserData& user = Player();
  for (const Case& c : cases) {
    const std::string at = "chest after stage " + std::to_string(c.lastReceived) +
                           (c.rocketUnlocked ? ", rocket unlocked" : ", rocket locked");
    user.maxStage = c.maxStage;
    user.lastReceivedRewardStage = c.lastReceived;
    user.powerupUnlocked[PowerupType::ChangeColor] = true;
    user.powerupUnlocked[PowerupType::Rocket] = c.rocketUnlocked;
    const int rockets = user.powerupQuantities[PowerupType::Rocket];
    BuildMenu();
    Step();
    Click(Menu().buttonChest);
    StageRewardPopupUI* chest = Menu().stageRewardPopupUI;
    const auto& p = chest->GetParts();
    EXPECT_EQ(Shown(p.widgetRocket), c.rocketUnlocked) << at;
    EXPECT_TRUE(Shown(p.widgetChangeColor)) << at;
    // The counters shown stand in the middle, without the rocket's gap.
    const float coinX = p.bankrollUI->GetNode()->AnchoredPosition().x,
                colourX = p.widgetChangeColor->GetNode()->AnchoredPosition().x;
    if (c.rocketUnlocked)
      EXPECT_NEAR(colourX, 0, 1e-3) << at;
    else
      EXPECT_NEAR(coinX, -colourX, 1e-3) << at;
    Run(0.6f);
    Click(p.buttonOpen);
    Run(2.5f);
    std::size_t place = 0;
    for (std::size_t i = 0; i < StageRewardPopupUI::kRows; ++i) {
      EXPECT_EQ(Shown(p.items[i]), c.rows[i]) << at << ", row " << i;
      if (!c.rows[i]) continue;
      EXPECT_EQ(p.items[i]->GetNode()->Position(), p.markerOuts[place++]->Position()) << at << ", row " << i;
    }
    Click(p.buttonClaim);
    Run(3.5f);
    EXPECT_EQ(user.powerupQuantities[PowerupType::Rocket], rockets + chest->RewardConfig().numRocket) << at;
    scene.DestroyAll();
  }
}

TEST_F(MainMenuTest, RecordsShowLevelScoreAndPriceAndRestartForCoins) {
  UserData& user = Player();
  user.coin = 20;
  user.matchRecords = {{9, 1234567, false}, {3, 4500, true}, {10, 999, false}};
  WriteSaveFile();
  BuildMenu();
  Step();
  Click(Menu().buttonMyRecord);
  const auto& rows = Menu().recordPopupUI->Items();
  ASSERT_EQ(rows.size(), 5u);
  struct Row {
    const char *level, *score, *price;
    bool restart, affordable;
  };
  const Row expected[] = {{"STAGE 10", "1,234,567", "20", true, true},
                          {"STAGE 4", "4,500", "8", false, false},
                          {"STAGE 11", "999", "22", true, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& p = rows[i]->GetParts();
    EXPECT_EQ(p.textLevels[0]->GetText(), expected[i].level);
    EXPECT_EQ(p.textScores[0]->GetText(), expected[i].score);
    EXPECT_EQ(Shown(p.buttonPrice), expected[i].restart) << i;
    EXPECT_EQ(Shown(p.buttonContinue), !expected[i].restart) << i;
    if (expected[i].restart) {
      EXPECT_EQ(p.textPrices[0]->GetText(), expected[i].price);
      EXPECT_EQ(p.buttonPrice->interactable, expected[i].affordable) << i;
    }
  }
  for (std::size_t i = 3; i < 5; ++i) EXPECT_FALSE(Shown(rows[i]->GetParts().imgLevelBG));

  // The game scene takes the coins as it starts the match, so that both are saved together.
  Click(rows[0]->GetParts().buttonPrice);
  Click(rows[0]->GetParts().buttonPrice);
  EXPECT_EQ(user.coin, 20);
  auto custom = MemCache::Get<CustomGame>("custom_game", true);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->record.stage, 9);
  EXPECT_EQ(custom->price, 20);
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));
}

TEST_F(MainMenuTest, PlayingRecordContinuesForFree) {
  UserData& user = Player();
  user.coin = 5;
  user.matchRecords = {{3, 4500, true}};
  WriteSaveFile();
  BuildMenu();
  Step();
  Click(Menu().buttonMyRecord);
  Click(Menu().recordPopupUI->Items()[0]->GetParts().buttonContinue);
  EXPECT_EQ(user.coin, 5);
  EXPECT_FALSE(MemCache::Get<CustomGame>("custom_game", true));
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));
}

// A lost match keeps its playing mark but its saved match is gone: "Play" would start a new match at
// stage 1. Its row offers the restart from its stage for coins and nothing else.
TEST_F(MainMenuTest, ALostMatchOffersOnlyTheRestartForCoins) {
  UserData& user = Player();
  user.coin = 20;
  user.matchRecords = {{3, 4500, true}};
  BuildMenu();
  Step();
  Click(Menu().buttonMyRecord);
  const auto& row = Menu().recordPopupUI->Items()[0]->GetParts();
  EXPECT_FALSE(Shown(row.buttonContinue));
  ASSERT_TRUE(Shown(row.buttonPrice));
  EXPECT_EQ(row.textPrices[0]->GetText(), "8");
  EXPECT_TRUE(row.buttonPrice->interactable);
  Click(row.buttonPrice);
  auto custom = MemCache::Get<CustomGame>("custom_game", true);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->record.stage, 3);
  EXPECT_EQ(custom->record.score, 4500);
  EXPECT_EQ(custom->price, 8);
  EXPECT_THAT(loaded, testing::ElementsAre("MainGame"));
}

TEST_F(MainMenuTest, OutOfRangePlayerRecordOpensWithWhatCanBeShown) {
  TestSupport::LogCapture log;
  UserData& user = Player();
  user.maxStage = 4;
  user.lastReceivedRewardStage = 2000000000;
  user.matchRecords = {{-3, 100, false}, {2000000000, 50, false}, {1, -7, false}, {2, 300, false}};
  BuildMenu();
  Step();
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "The player record is out of range"), 1);
  EXPECT_FALSE(Menu().buttonChest->interactable);
  EXPECT_FALSE(Shown(Menu().textRewardOpens[0]));
  ASSERT_TRUE(Menu().buttonMyRecord->interactable);
  Click(Menu().buttonMyRecord);
  const auto& rows = Menu().recordPopupUI->Items();
  EXPECT_EQ(rows[0]->GetParts().textLevels[0]->GetText(), "STAGE 3");
  EXPECT_FALSE(Shown(rows[1]->GetParts().imgLevelBG));
}

TEST_F(MainMenuTest, SettingsOpenOneKeptPopupWithoutAWayBackToTheMenu) {
  Player();
  BuildMenu();
  Step();
  EXPECT_EQ(menu->GetSettingPopupUI(), nullptr) << "made on the first press";
  Click(Menu().buttonSetting);
  SettingPopupUI* popup = menu->GetSettingPopupUI();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(Shown(popup));
  // The player is already in the main menu, so the popup has no button leading there.
  EXPECT_EQ(popup->GetParts().buttonMainMenu, nullptr);
  popup->OnClosePressed();
  Run(0.6f);
  EXPECT_FALSE(Shown(popup));
  Click(Menu().buttonSetting);
  // The same object is shown again, not a second popup.
  EXPECT_EQ(menu->GetSettingPopupUI(), popup);
  EXPECT_TRUE(Shown(popup));
  EXPECT_TRUE(loaded.empty());
}

// The back button takes the popups down from the top, one per press, and only with none open
// leaves the menu; a chest waiting to be opened keeps the key.
TEST_F(MainMenuTest, BackClosesTheTopPopupFirst) {
  Player();
  BuildMenu();
  Step();
  // False tells the caller that no popup took the key.
  EXPECT_FALSE(menu->CloseTopPopup());

  Click(Menu().buttonSetting);
  SettingPopupUI* settings = menu->GetSettingPopupUI();
  // Opens the themes on top of the settings, so two presses are needed to clear both.
  settings->OnThemesPressed();
  ThemePopupUI* themes = settings->GetThemePopupUI();
  ASSERT_TRUE(themes);
  EXPECT_TRUE(menu->CloseTopPopup());
  EXPECT_FALSE(themes->IsOpen());
  EXPECT_TRUE(settings->IsOpen());
  EXPECT_TRUE(menu->CloseTopPopup());
  EXPECT_FALSE(settings->IsOpen());
  Run(0.6f);

  Click(Menu().buttonShop);
  Eng::Node* layer = Menu().popupRoot;
  // A popup is drawn over its earlier siblings, so the shop just opened is the last child of the
  // layer.
  auto* store = layer->Child(layer->ChildCount() - 1)->GetComponent<ShopIAPPopupUI>();
  ASSERT_TRUE(store && store->IsOpen());
  EXPECT_TRUE(menu->CloseTopPopup());
  EXPECT_FALSE(store->IsOpen());
  Run(0.6f);

  Click(Menu().buttonSpin);
  // The key is taken during the fade but does not cancel it: the wheel is open 0.6 seconds later.
  EXPECT_TRUE(menu->CloseTopPopup()) << "the menu is fading out to the wheel";
  Run(0.6f);
  SpinPopupUI* spin = menu->GetSpinPopupUI();
  ASSERT_TRUE(spin && spin->IsOpen());
  EXPECT_TRUE(menu->CloseTopPopup());
  EXPECT_FALSE(spin->IsOpen());
  // Closing the wheel fades the menu back in; until that ends the key may still be held.
  Run(1.2f);
  EXPECT_FALSE(menu->CloseTopPopup()) << "the menu is back";

  Menu().stageRewardPopupUI->Show();
  // True although the chest stays open: the key is used up so that the menu is not left.
  EXPECT_TRUE(menu->CloseTopPopup());
  EXPECT_TRUE(Menu().stageRewardPopupUI->IsOpen());
  EXPECT_TRUE(loaded.empty());
}

}  // namespace
}  // namespace MenuTest
