#include "ui/SettingPopupUI.h"

#include <fmt/format.h>

#include "core/Locator.h"
#include "persistence/AppInfos.h"
#include "persistence/IDataSystem.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/os/Address.h"
#include "ui/HintSetting.h"
#include "ui/IAudioSystem.h"
#include "ui/QuickPlay.h"
#include "ui/RatePopupUI.h"
#include "ui/ThemePopupUI.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;

namespace {

// Lets the constructor wire buttons that a layout left out, such as the main menu button: a null
// one is skipped.
template <typename F>
void Bind(Eng::Button* button, F f) {
  if (button) button->onClick.AddListener(std::move(f));
}

void SetPicture(Eng::Image* image, const Eng::SpritePtr& sprite) {
  if (image) image->sprite = sprite;
}

// The shipped settings stand in until the outside services are made.
const Platform::ServiceSettings& Services() {
  static const Platform::ServiceSettings shipped;
  return Platform::OutsideServices::IsInitialized() ? Platform::OutsideServices::Settings() : shipped;
}

// Empty without a data system: nothing is shared or opened then.
std::string ShareText() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<AppInfos>()->shareGameLink : std::string();
}

// Flips one of the player's switches, hands it to the audio system at once (skipped while there is
// none) and saves.
void Flip(bool UserData::*flag, void (IAudioSystem::*apply)(bool) = nullptr) {
  // Without a record nothing changes, and the redraw that follows in the caller shows the same
  // pictures as before.
  UserData* user = UiCommon::PlayerRecordOrNull();
  if (!user) return;
  user->*flag = !(user->*flag);
  // The flag is already flipped here, so the audio system gets the new value: music that was on is
  // passed on as false.
  if (auto audio = GameCore::Locator<IAudioSystem>::Instance(); audio && apply)
    ((*audio).*apply)(user->*flag);
  user->Save(true);
}

}  // namespace

SettingPopupUI::SettingPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(std::move(parts)) {
  Bind(_p.buttonMusic, [this] { OnMusicPressed(); });
  Bind(_p.buttonSound, [this] { OnSoundPressed(); });
  Bind(_p.buttonTap, [this] { OnTapPressed(); });
  Bind(_p.buttonQuickPlay, [this] { OnQuickPlayPressed(); });
  Bind(_p.buttonHint, [this] { OnHintPressed(); });
  Bind(_p.buttonShare, [this] { OnSharePressed(); });
  Bind(_p.buttonSupport, [this] { OnSupportPressed(); });
  Bind(_p.buttonRateUs, [this] { OnRateUsPressed(); });
  Bind(_p.buttonMoreGames, [this] { OnMoreGamesPressed(); });
  Bind(_p.buttonThemes, [this] { OnThemesPressed(); });
  Bind(_p.buttonClose, [this] { OnClosePressed(); });
  Bind(_p.buttonMainMenu, [this] { OnMainMenuPressed(); });
  UpdateMusicState();
  UpdateTapState();
  UpdateQuickPlayState();
  UpdateHintState();
}

void SettingPopupUI::Show() {
  // The popup is kept between openings; the record may have changed meanwhile.
  UpdateMusicState();
  UpdateTapState();
  UpdateQuickPlayState();
  UpdateHintState();
  BasePopupUI::Show();
}

void SettingPopupUI::UpdateMusicState() {
  // Without a record both are on, as for a new player.
  const UserData* user = UiCommon::PlayerRecordOrNull();
  // The condition groups as (!user || enableMusic), so a missing record picks the on picture.
  SetPicture(_p.btnMusic, !user || user->enableMusic ? _p.sprMusicOn : _p.sprMusicOff);
  SetPicture(_p.btnSound, !user || user->enableSound ? _p.sprMusicOn : _p.sprMusicOff);
}

void SettingPopupUI::UpdateTapState() {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  // Two taps is the mode shown without a record.
  const bool single = user && user->isSingleTap;
  SetPicture(_p.imgTap, single ? _p.sprSingleTap : _p.sprTwoTap);
  if (_p.textTap) _p.textTap->SetText(single ? "One Tap" : "Two Taps");
}

void SettingPopupUI::UpdateQuickPlayState() {
  SetPicture(_p.btnQuickPlay, QuickPlay::Enabled() ? _p.sprMusicOn : _p.sprMusicOff);
}

void SettingPopupUI::OnQuickPlayPressed() {
  QuickPlay::SetEnabled(!QuickPlay::Enabled());
  UpdateQuickPlayState();
  UpdateHintState();
}

void SettingPopupUI::UpdateHintState() {
  SetPicture(_p.btnHint, HintSetting::Enabled() ? _p.sprMusicOn : _p.sprMusicOff);
}

void SettingPopupUI::OnHintPressed() {
  HintSetting::SetEnabled(!HintSetting::Enabled());
  UpdateHintState();
}

void SettingPopupUI::OnMusicPressed() {
  Flip(&UserData::enableMusic, &IAudioSystem::SetEnableMusic);
  UpdateMusicState();
}

void SettingPopupUI::OnSoundPressed() {
  Flip(&UserData::enableSound, &IAudioSystem::SetEnableSound);
  UpdateMusicState();
}

void SettingPopupUI::OnTapPressed() {
  // No audio setter is passed: the tap mode is just flipped and saved.
  Flip(&UserData::isSingleTap);
  UpdateTapState();
}

void SettingPopupUI::OnSharePressed() {
  const std::string text = ShareText();
  // "Copied" for nothing copied would be a lie.
  if (text.empty()) {
    Platform::Log::Warning("There is no text to share");
    return;
  }
  // The notice appears only when the system reports the text as shared.
  if (Platform::Os::ShareText(text)) UiCommon::FlashNotice(_p.notice, _p.textNotice, kCopied, kNoticeSeconds);
}

std::string SettingPopupUI::SupportMailLink(std::string_view address, std::string_view version, int build) {
  using Platform::Os::PercentEncode;
  // The brackets and spaces are already escaped in the pattern, so just the inserted values are
  // encoded; encoding the whole link would turn %5B into %255B. Version 1.2 with build 7 gives
  // subject=%5BTS%201.2(7)%5D%20Support.
  return fmt::format("mailto:?to={}&subject=%5B{}%20{}({})%5D%20Support", PercentEncode(address), kProductTag,
                     PercentEncode(version), build);
}

void SettingPopupUI::OnSupportPressed() {
  Platform::Os::OpenAddress(SupportMailLink(Services().supportAddress, Platform::AppInfo::Version(),
                                            Platform::AppInfo::BuildNumber()));
}

void SettingPopupUI::OnRateUsPressed() { Platform::Os::OpenAddress(RatePopupUI::RateUrl()); }

void SettingPopupUI::OnMoreGamesPressed() { Platform::Os::OpenAddress(Services().makerPageUrl); }

void SettingPopupUI::OnClosePressed() { Hide(); }

void SettingPopupUI::OnMainMenuPressed() {
  if (auto* engine = Eng::Engine::Current()) engine->LoadScene(kMenuScene);
}

void SettingPopupUI::OnThemesPressed() {
  // Unlike IfBuilt, this access makes the popup on the first press.
  if (_p.themePopupUI) _p.themePopupUI->Show();
}

bool SettingPopupUI::CloseTopPopup() {
  // IfBuilt leaves an unopened theme popup unmade, so a back press never builds one just to find
  // it closed.
  if (ThemePopupUI* themes = _p.themePopupUI.IfBuilt(); themes && themes->IsOpen()) {
    themes->Close();
    return true;
  }
  if (!IsOpen()) return false;
  // Returning true tells the caller that the press was used up; false above leaves it free for
  // something else.
  OnClosePressed();
  return true;
}

}  // namespace Tessel
