#include "services/GDPRJob.h"

#include "ads/VAD.h"
#include "core/Locator.h"
#include "persistence/IDataSystem.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "persistence/UserData.h"
#include "platform/app/AppInfo.h"
#include "platform/clock/Clock.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/tween/Shortcuts.h"

namespace Tessel {

void GDPRJob::NoteVersion() {
  auto data = GameCore::Locator<IDataSystem>::Instance();
  auto* user = data->Get<UserData>();
  auto* rate = data->Get<RateData>();
  const auto* config = data->Get<RateConfig>();
  const std::int64_t now = Platform::Clock::UtcSeconds();
  const std::string& version = Platform::AppInfo::Version();
  // An unchanged version leaves the rating timer alone and writes nothing.
  if (user->currentVersion == version) return;
  user->updateGameTime = now;
  user->currentVersion = version;
  rate->lastShowTime = now;
  if (config->showAgainInNewVersion) {
    rate->status = RateStatus::NotShowYet;
    rate->playedState = 0;
  }
  user->Save(true);
  rate->Save(true);
}

GameCore::Routine GDPRJob::ExecuteRoutine() {
  NoteVersion();
  if (VAD::ShouldShowIDFAConsent()) VAD::ShowIDFAConsent();
  auto& prefs = Platform::Preferences::Get();
  _consent = prefs.GetInt(kConsentKey, 0) == 1;
  if (_consent) {
    if (!VAD::HasGDPRConsent()) VAD::SetHasGDPRConsent(true);
    co_return;
  }
  if (_groupGraphics) {
    _groupGraphics->GetNode()->SetActive(true);
    co_await GameCore::WaitForCompletion(Platform::Tweening::Fade(_groupGraphics, 1, kFadeSeconds));
  }
  if (_playButton) {
    _playButton->onClick.AddListener([this] {
      if (_consent) return;
      _consent = true;
      auto& store = Platform::Preferences::Get();
      store.SetInt(kConsentKey, 1);
      store.Flush();
    });
  }
  if (_waiting) _waiting();
  co_await GameCore::WaitUntil([this] { return _consent; });
  if (_groupGraphics) {
    co_await GameCore::WaitForCompletion(Platform::Tweening::Fade(_groupGraphics, 0, kFadeSeconds));
    _groupGraphics->GetNode()->SetActive(false);
  }
}

}  // namespace Tessel
