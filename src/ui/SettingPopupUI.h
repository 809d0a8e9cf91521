#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"
#include "ui/LazyPopup.h"

namespace Tessel {

class ThemePopupUI;

// Music, sound, the tap mode, quick play and the hint; sharing, the support mail, the rating page and the
// maker's page; the tile themes; in the game scene also the way back to the main menu. Every change is saved
// at once.
class SettingPopupUI final : public BasePopupUI {
 public:
  static constexpr const char* kProductTag = "TS";
  static constexpr const char* kMenuScene = "MainMenu";
  static constexpr const char* kCopied = "Copied";
  static constexpr float kNoticeSeconds = 1.2f;

  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    // The on and off pictures serve both the music and the sound switch.
    Platform::Engine::SpritePtr sprMusicOn, sprMusicOff, sprSingleTap, sprTwoTap;
    Platform::Engine::Image* btnMusic = nullptr;
    Platform::Engine::Image* btnSound = nullptr;
    Platform::Engine::Image* imgTap = nullptr;
    // The quick play switch, on the music switch's pictures.
    Platform::Engine::Image* btnQuickPlay = nullptr;
    Platform::Engine::Button* buttonQuickPlay = nullptr;
    // The idle hint's switch, on the same pictures.
    Platform::Engine::Image* btnHint = nullptr;
    Platform::Engine::Button* buttonHint = nullptr;
    Platform::Engine::Text* textTap = nullptr;
    Platform::Engine::Button *buttonMusic = nullptr, *buttonSound = nullptr, *buttonTap = nullptr;
    Platform::Engine::Button *buttonShare = nullptr, *buttonSupport = nullptr, *buttonRateUs = nullptr;
    Platform::Engine::Button *buttonMoreGames = nullptr, *buttonThemes = nullptr, *buttonClose = nullptr;
    // None where the popup is opened from the main menu itself.
    Platform::Engine::Button* buttonMainMenu = nullptr;
    Platform::Engine::Node* notice = nullptr;
    Platform::Engine::Text* textNotice = nullptr;
    // Makes the theme popup the first time it is asked for.
    // Laid out the first time the themes are opened.
    LazyPopup<ThemePopupUI> themePopupUI;
  };

  // Wires the buttons and shows the stored settings.
  explicit SettingPopupUI(Parts parts);

  void Show() override;

  void OnMusicPressed();
  void OnSoundPressed();
  void OnTapPressed();
  void OnQuickPlayPressed();
  void OnHintPressed();
  void OnSharePressed();
  void OnSupportPressed();
  void OnRateUsPressed();
  void OnClosePressed();
  void OnMainMenuPressed();
  void OnMoreGamesPressed();
  void OnThemesPressed();
  // The back button: closes the themes over the settings, else the settings; false when neither is open.
  bool CloseTopPopup();

  // "mailto:?to=<address>&subject=%5BTS%20<version>(<build>)%5D%20Support", address and version
  // percent-encoded: the subject reads "[TS version(build)] Support".
  static std::string SupportMailLink(std::string_view address, std::string_view version, int build);

  const Parts& GetParts() const { return _p; }
  // None until the themes were opened once.
  ThemePopupUI* GetThemePopupUI() const { return _p.themePopupUI.IfBuilt(); }

 private:
  void UpdateMusicState();
  void UpdateTapState();
  void UpdateQuickPlayState();
  void UpdateHintState();

  Parts _p;
};

}  // namespace Tessel
