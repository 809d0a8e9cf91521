#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "core/Locator.h"
#include "core/SignalHub.h"
#include "persistence/AppInfos.h"
#include "persistence/RateData.h"
#include "platform/app/AppInfo.h"
#include "platform/app/ServiceSettings.h"
#include "support/LogCapture.h"
#include "ui/IAudioSystem.h"
#include "ui/PresentationSignals.h"
#include "ui/RatePopupUI.h"
#include "ui/SettingPopupUI.h"
#include "ui/SettingsLayout.h"
#include "ui/ThemeCellUI.h"
#include "ui/ThemePopupUI.h"
#include "ui/UIController.h"

namespace UiTest {
namespace {

using Platform::Art::ArtImage;
using TestSupport::LogCapture;

// Remembers what the settings asked of it.
class FakeAudio final : public IAudioSystem {
 public:
  // The two switches live in public fields, so a test can read directly what a popup has set. The
  // volume is fixed and the playback calls do nothing.
  bool EnableSound() const override { return sound; }
  void SetEnableSound(bool enabled) override { sound = enabled; }
  bool EnableMusic() const override { return music; }
  void SetEnableMusic(bool enabled) override { music = enabled; }
  float MusicVolume() const override { return 1; }
  void SetMusicVolume(float) override {}
  void Initialize(const Platform::Audio::AudioList&) override {}
  void PlayEffect(const std::string&) override {}
  void PlayMusic(const std::string&) override {}
  bool sound = true, music = true;
};

// Fills each byte with the shade, alpha included, so pictures of different shades differ in every
// byte and a pixel comparison tells them apart.
ArtImage Pixel(const std::string& name, std::uint8_t shade) {
  auto image = std::make_shared<Platform::PixelImage>(2, 2);
  for (auto& b : image->rgba) b = shade;
  return {name, image};
}

// Null counts as not shown, so the result of a lookup can be passed without a check.
bool Shown(const Eng::Component* c) { return c && c->GetNode()->ActiveInHierarchy(); }
bool ShowsNotice(const SettingPopupUI& popup) { return popup.GetParts().notice->ActiveInHierarchy(); }

// The popups over tiny stand-in pictures: three themes of five colours, and the settings' own.
class SettingsPopupsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::uint8_t shade = 1;
    for (const char* name :
         {"toggle_on", "toggle_off", "tap_single", "tap_double", "cover", "music", "sound", "star"})
      ui.images.push_back(Pixel(std::string("ui/") + name, shade++));
    for (const char* id : {"cats", "gems", "contrast"}) {
      Platform::Art::TileThemeConfig theme{id, {}};
      for (int colour = 0; colour < 5; ++colour) {
        Platform::Art::TileSpriteConfig c;
        c.sprs = {Pixel(std::string(id) + "/" + std::to_string(colour), shade++)};
        theme.spriteConfigs.push_back(c);
      }
      tiles.themeConfigs.push_back(theme);
    }
    art.ui = &ui;
    art.tiles = &tiles;
    audio = std::make_shared<FakeAudio>();
    GameCore::Locator<IAudioSystem>::Set(audio);
    listening.emplace_back(
        GameCore::SignalHandler<UpdateThemeSignal>([this](const UpdateThemeSignal&) { ++themeSignals; }),
        false);
  }
  void TearDown() override {
    GameCore::Locator<IAudioSystem>::Set(nullptr);
    UiFixture::TearDown();
  }

  // Each call builds another popup under a new parent, so a test can compare an older popup with a
  // fresh one.
  SettingPopupUI* Settings(bool withMainMenu = true) {
    return SettingsLayout::BuildSettings(scene, UiNode("Popups"), art, withMainMenu);
  }
  // The player record as it is on disk now.
  struct Stored {
    bool enableMusic, enableSound, isSingleTap;
    std::optional<std::string> currentTileThemeId;
    RateStatus status;
  };
  // Returns copies, because the DataSystem read here ends with the call and references into its
  // record would not outlive it.
  Stored Saved() {
    DataSystem reread(dir.Path());
    reread.SetDataSerializer(std::make_shared<JsonDataSerializer>());
    reread.Load();
    const UserData& u = *reread.Get<UserData>();
    return {u.enableMusic, u.enableSound, u.isSingleTap, u.currentTileThemeId,
            reread.Get<RateData>()->status};
  }
  // Fills AppInfos from JSON, which the link and share tests need before they press a button.
  void SeedAppInfos(const std::string& json) { system->SetDefault<AppInfos>(json); }

  Platform::Art::UiArt ui;
  Platform::Art::TileRendererConfig tiles;
  HudArt art;
  std::shared_ptr<FakeAudio> audio;
  int themeSignals = 0;
};

TEST_F(SettingsPopupsTest, FirstStartShowsMusicAndSoundOnAndTwoTaps) {
  LoadPlayer();
  SettingPopupUI* popup = Settings();
  const auto& p = popup->GetParts();
  // Were the two pictures missing or identical, the comparisons below would pass without proving
  // anything. Both switches use the same pair.
  ASSERT_TRUE(p.sprMusicOn && p.sprMusicOff && p.sprMusicOn != p.sprMusicOff);
  EXPECT_EQ(p.btnMusic->sprite, p.sprMusicOn);
  EXPECT_EQ(p.btnSound->sprite, p.sprMusicOn);
  EXPECT_EQ(p.imgTap->sprite, p.sprTwoTap);
  EXPECT_EQ(p.textTap->GetText(), "Two Taps");
  EXPECT_FALSE(Shown(popup)) << "made hidden";
  EXPECT_TRUE(p.buttonMainMenu);
  EXPECT_FALSE(Settings(false)->GetParts().buttonMainMenu)
      << "the main menu's own popup has no way back to it";
}

TEST_F(SettingsPopupsTest, EachSwitchActsAtOnceIsSavedAndSurvivesARestart) {
  LoadPlayer();
  SettingPopupUI* popup = Settings();
  const auto& p = popup->GetParts();
  popup->Show();

  p.buttonMusic->onClick.Invoke();
  EXPECT_FALSE(audio->music) << "the music pauses at once";
  EXPECT_EQ(p.btnMusic->sprite, p.sprMusicOff);
  EXPECT_EQ(p.btnSound->sprite, p.sprMusicOn);
  p.buttonSound->onClick.Invoke();
  EXPECT_FALSE(audio->sound);
  EXPECT_EQ(p.btnSound->sprite, p.sprMusicOff);
  p.buttonTap->onClick.Invoke();
  EXPECT_EQ(p.textTap->GetText(), "One Tap");
  EXPECT_EQ(p.imgTap->sprite, p.sprSingleTap);

  const Stored saved = Saved();
  EXPECT_FALSE(saved.enableMusic);
  EXPECT_FALSE(saved.enableSound);
  EXPECT_TRUE(saved.isSingleTap);

  // A new popup after a restart reads the same.
  LoadPlayer();
  // The first popup already shows the switched pictures, so a new one is needed to prove that the
  // saved choices are read when a popup is made.
  SettingPopupUI* again = Settings();
  EXPECT_EQ(again->GetParts().btnMusic->sprite, again->GetParts().sprMusicOff);
  EXPECT_EQ(again->GetParts().textTap->GetText(), "One Tap");

  p.buttonMusic->onClick.Invoke();
  EXPECT_TRUE(audio->music) << "and back on";
  GameCore::Locator<IAudioSystem>::Set(nullptr);
  p.buttonSound->onClick.Invoke();  // without an audio system the choice is still kept
  // Sound was last saved as off, so true here can come only from the press made without an audio
  // system.
  EXPECT_TRUE(Saved().enableSound);
}

TEST_F(SettingsPopupsTest, TheSupportMailLinkEncodesItsParts) {
  // The at sign becomes %40, the brackets %5B and %5D and the space %20, while parentheses stay as
  // they are. Version and build number are joined as 1.2.3(10203).
  EXPECT_EQ(SettingPopupUI::SupportMailLink("help@tessel.example", "1.2.3", 10203),
            "mailto:?to=help%40tessel.example&subject=%5BTS%201.2.3(10203)%5D%20Support");
  // An address with its own query cannot add fields to the mail.
  EXPECT_EQ(SettingPopupUI::SupportMailLink("a@b.c&cc=x@y.z", "1.0 beta", 7),
            "mailto:?to=a%40b.c%26cc%3Dx%40y.z&subject=%5BTS%201.0%20beta(7)%5D%20Support");
}

TEST_F(SettingsPopupsTest, LinksOpenOnlyWebAndMailAddresses) {
  LoadPlayer();
  SeedAppInfos(R"({"playStoreRateUrl": "https://store.example/rate", "shareGameLink": "Play Tessel!"})");
  SettingPopupUI* popup = Settings();
  const auto& p = popup->GetParts();
  popup->Show();
  // Capture starts once the popup is up, so the exact list below holds what the three presses
  // logged.
  LogCapture log;
  p.buttonSupport->onClick.Invoke();
  p.buttonRateUs->onClick.Invoke();
  p.buttonMoreGames->onClick.Invoke();
  // Composed with the same function the popup offers, so this checks which values are passed in;
  // the encoding has its own test.
  const std::string mail =
      SettingPopupUI::SupportMailLink(Platform::ServiceSettings{}.supportAddress,
                                      Platform::AppInfo::Version(), Platform::AppInfo::BuildNumber());
  // Comparing the whole list fixes the order of the lines and rules out extra ones.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"Open address: " + mail, "Open address: https://store.example/rate",
                                      "Open address: " + Platform::ServiceSettings{}.makerPageUrl}));
  EXPECT_EQ(system->Get<RateData>()->status, RateStatus::NotShowYet)
      << "the settings' rate link answers nothing";

  log.Clear();
  EXPECT_FALSE(ShowsNotice(*popup));
  p.buttonShare->onClick.Invoke();
  EXPECT_TRUE(log.Contains("Share: Play Tessel!"));
  EXPECT_TRUE(ShowsNotice(*popup));
  EXPECT_EQ(p.textNotice->GetText(), "Copied");
  // The added 0.3 seconds give the notice time to disappear after it has stood for kNoticeSeconds.
  Run(SettingPopupUI::kNoticeSeconds + 0.3f);
  EXPECT_FALSE(ShowsNotice(*popup));
}

TEST_F(SettingsPopupsTest, AnAddressThatIsNotWebOrMailIsRefusedAndAnEmptyShareSaysNothing) {
  LoadPlayer();
  // The rate address uses a scheme other than web or mail, and shareGameLink is left out so that
  // the share text is empty.
  SeedAppInfos(R"({"playStoreRateUrl": "file:///etc/passwd"})");
  SettingPopupUI* popup = Settings();
  LogCapture log;
  popup->GetParts().buttonRateUs->onClick.Invoke();
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "Refused to open 'file:///etc/passwd'"), 1);
  EXPECT_FALSE(log.Contains("Open address:"));
  popup->GetParts().buttonShare->onClick.Invoke();
  EXPECT_FALSE(ShowsNotice(*popup)) << "nothing was copied";
  EXPECT_FALSE(log.Contains("Share:"));
}

TEST_F(SettingsPopupsTest, ThemesOpenFromTheSettingsWithTheStoredThemeMarked) {
  UserData& user = LoadPlayer();
  user.currentTileThemeId = "gems";
  SettingPopupUI* popup = Settings();
  EXPECT_EQ(popup->GetThemePopupUI(), nullptr) << "made on the first press";
  popup->GetParts().buttonThemes->onClick.Invoke();
  ThemePopupUI* themes = popup->GetThemePopupUI();
  ASSERT_TRUE(themes);
  EXPECT_TRUE(Shown(themes));
  popup->GetParts().buttonThemes->onClick.Invoke();
  EXPECT_EQ(popup->GetThemePopupUI(), themes) << "kept";

  const auto& cells = themes->CellUIs();
  ASSERT_EQ(cells.size(), 3u);
  // Works out the selection from the cells' colours, that is, from what the player sees. A result
  // with exactly one id also proves that the earlier mark was taken away.
  auto selected = [&] {
    std::vector<std::string> ids;
    for (ThemeCellUI* c : cells)
      if (c->GetParts().imgSelected->color == ThemeCellUI::_selectedColor)
        ids.push_back(c->ThemeConfig()->id);
    return ids;
  };
  EXPECT_EQ(cells[0]->ThemeConfig()->id, "cats");
  EXPECT_EQ(cells[2]->ThemeConfig()->id, "contrast");
  EXPECT_EQ(selected(), std::vector<std::string>{"gems"});
  // Each cell shows the first picture of every colour of its theme, top to bottom in order.
  EXPECT_EQ(cells[1]->GetParts().imgCats[4]->sprite->texture->Image().rgba,
            tiles.themeConfigs[1].spriteConfigs[4].sprs[0].pixels->rgba);
  // y grows upwards, so the cell listed first has the larger y.
  EXPECT_GT(cells[0]->GetNode()->AnchoredPosition().y, cells[1]->GetNode()->AnchoredPosition().y);

  // The mark moves from gems to contrast at once, while UpdateThemeSignal is counted after the
  // next Step.
  cells[2]->button->onClick.Invoke();
  EXPECT_EQ(selected(), std::vector<std::string>{"contrast"});
  EXPECT_EQ(cells[1]->GetParts().imgSelected->color, Platform::Color::White());
  Step();
  EXPECT_EQ(themeSignals, 1);
  cells[2]->button->onClick.Invoke();  // the chosen one again: the same once more
  Step();
  EXPECT_EQ(themeSignals, 2);
  EXPECT_EQ(selected(), std::vector<std::string>{"contrast"});
  EXPECT_EQ(Saved().currentTileThemeId, "contrast");

  themes->Close();
  // Close starts an animation of kDuration seconds, and the popup is hidden when it ends.
  Run(ThemePopupUI::kDuration);
  EXPECT_FALSE(Shown(themes));
}

// A new player names no theme and sees the first; an id that matches no theme marks no cell.
TEST_F(SettingsPopupsTest, ThemesMarkTheDefaultThemeForANewPlayerAndNoneForAnUnknownId) {
  const struct {
    std::optional<std::string> id;
    std::vector<bool> marked;
  } cases[] = {{std::nullopt, {true, false, false}},
               {std::string(), {true, false, false}},
               {std::string("gone"), {false, false, false}}};
  for (const auto& c : cases) {
    LoadPlayer().currentTileThemeId = c.id;
    ThemePopupUI* themes = SettingsLayout::BuildThemes(scene, UiNode("Popups"), art);
    std::vector<bool> marked;
    for (ThemeCellUI* cell : themes->CellUIs())
      marked.push_back(cell->GetParts().imgSelected->color == ThemeCellUI::_selectedColor);
    EXPECT_EQ(marked, c.marked) << c.id.value_or("(none)");
  }
}

TEST_F(SettingsPopupsTest, TheRatingPromptSavesOneAnswerAndGoesAway) {
  // Back stands for the back key, which arrives through CloseTopPopup. It is expected to count as
  // a postponement, with the same status as Later.
  enum class Answer { Rate, Later, Back };
  struct Case {
    Answer answer;
    RateStatus status;
    const char* opened;
  };
  // The third value is null where no address may be opened, and the log count below then expects
  // 0.
  for (const Case& c : {Case{Answer::Rate, RateStatus::Rated, "Open address: https://store.example/rate"},
                        Case{Answer::Later, RateStatus::WaiveOnThisVersion, nullptr},
                        Case{Answer::Back, RateStatus::WaiveOnThisVersion, nullptr}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    LoadPlayer();
    SeedAppInfos(R"({"playStoreRateUrl": "https://store.example/rate"})");
    // Each answer gets a display of its own, because the prompt does not survive being answered.
    Eng::Node* hud = UiNode("HUD");
    auto* display = hud->AddComponent<UIController>();
    display->popupRoot = UiNode("Popups", hud);
    SettingsLayout::AttachToDisplay(scene, *display, art);
    display->ShowRatePrompt();
    // Beside the settings popup's slot.
    ASSERT_EQ(display->popupRoot->ChildCount(), 2u);
    // Child 0 belongs to the settings popup, which leaves child 1 for the prompt.
    Eng::Node* node = display->popupRoot->Child(1);
    auto* prompt = node->GetComponent<RatePopupUI>();
    Run(0.5f);
    EXPECT_NEAR(node->Find("ImgCover")->GetComponent<Eng::Image>()->color.a, RatePopupUI::kRateCoverAlpha,
                1e-3);

    // Created anew in each round, so the count of opened addresses belongs to one answer.
    LogCapture log;
    switch (c.answer) {
      case Answer::Rate:
        prompt->OnRate();
        break;
      case Answer::Later:
        prompt->OnLater();
        break;
      case Answer::Back:
        EXPECT_TRUE(display->CloseTopPopup());
        break;
    }
    // After Later or Back, a late Rate would open the address and replace the saved status. The
    // checks below show that it does neither, and that after Rate the address is not opened twice.
    prompt->OnRate();  // too late: the first answer holds
    EXPECT_EQ(log.Count(Platform::LogLevel::Info, "Open address:"), c.opened ? 1 : 0);
    if (c.opened) {
      EXPECT_TRUE(log.Contains(c.opened));
    }
    EXPECT_EQ(Saved().status, c.status);
    Run(0.5f);
    // The child that remains is the settings slot. A prompt that was merely hidden would still be
    // counted.
    EXPECT_EQ(display->popupRoot->ChildCount(), 1u) << "destroyed once closed";
    // Clears this round's display before the next round builds another one in the same scene.
    hud->Destroy();
    scene.CollectDestroyed();
  }
}

TEST_F(SettingsPopupsTest, TheMenuButtonPausesAndOpensOneKeptSettingsPopup) {
  LoadPlayer();
  int pauses = 0;
  listening.emplace_back(GameCore::SignalHandler<PauseGameSignal>([&](const PauseGameSignal&) { ++pauses; }),
                         false);
  Eng::Node* hud = UiNode("HUD");
  auto* display = hud->AddComponent<UIController>();
  display->popupRoot = UiNode("Popups", hud);
  SettingsLayout::AttachToDisplay(scene, *display, art);
  EXPECT_EQ(display->settingPopupUI.IfBuilt(), nullptr);
  display->OnMainMenuPressed();
  SettingPopupUI* popup = display->settingPopupUI;
  ASSERT_TRUE(popup);
  EXPECT_TRUE(Shown(popup));
  Step();
  EXPECT_EQ(pauses, 1);

  // The back key closes the themes first, then the settings.
  popup->OnThemesPressed();
  EXPECT_TRUE(display->CloseTopPopup());
  EXPECT_FALSE(popup->GetThemePopupUI()->IsOpen());
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_TRUE(display->CloseTopPopup());
  Run(0.5f);
  EXPECT_FALSE(Shown(popup));
  EXPECT_FALSE(display->CloseTopPopup());

  display->OnMainMenuPressed();
  EXPECT_EQ(display->settingPopupUI.IfBuilt(), popup);
  EXPECT_TRUE(Shown(popup));
}

}  // namespace
}  // namespace UiTest
