#include "services/ForceUpdateJob.h"

#include <charconv>
#include <chrono>
#include <limits>

#include "core/Locator.h"
#include "persistence/AppInfos.h"
#include "persistence/IDataSystem.h"
#include "platform/app/AppInfo.h"
#include "platform/log/Log.h"
#include "platform/os/Address.h"
#include "services/RemoteConfig.h"

namespace Tessel {

std::optional<std::int64_t> ForceUpdateJob::VersionNumber(std::string_view version) {
  std::int64_t number = 0;
  std::size_t i = 0;
  for (std::size_t start = 0; i < kVersionValues.size(); ++i) {
    const std::size_t dot = version.find('.', start);
    // Without a further dot the count is npos, so the last part runs to the end of the text.
    const std::string_view part = version.substr(start, dot == std::string_view::npos ? dot : dot - start);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Rejects an empty part as in "1..2", a minus sign that from_chars would accept, overflow, and
    // trailing characters as in "3b".
    if (part.empty() || part.front() == '-' || error != std::errc() || end != part.data() + part.size())
      return std::nullopt;
    number += value * kVersionValues[i];
    // Missing parts weigh zero: "1.2" and "1.2.0" both give 12000.
    if (dot == std::string_view::npos) return number;
    start = dot + 1;
  }
  // Parts beyond the fifth do not weigh.
  return number;
}

bool ForceUpdateJob::IsOutdated(std::string_view version, std::string_view minimum) {
  if (minimum.empty()) return false;
  const auto have = VersionNumber(version), need = VersionNumber(minimum);
  if (!have || !need) {
    Platform::Log::Warning("Forced update skipped: version '{}' or minimum '{}' is not a dotted number",
                           version, minimum);
    return false;
  }
  return *have < *need;
}

GameCore::Routine ForceUpdateJob::ExecuteRoutine() {
  const AppInfos* infos = GameCore::Locator<IDataSystem>::Instance()->Get<AppInfos>();
  _canPass = true;
  if (IsOutdated(Platform::AppInfo::Version(), infos->forceUpdateVersion)) {
    _canPass = false;
    if (_forceUpdatePopup) _forceUpdatePopup->SetActive(true);
    if (_message) _message->SetText(infos->forceUpdateMessage);
    if (_buttonUpdate) {
      const std::string url = infos->ForceUpdateUrl();
      _buttonUpdate->onClick.AddListener([url] { Platform::Os::OpenAddress(url); });
    }
    if (_blocked) _blocked();
    // The last job never runs now, so the fetch is made here, past the cache: the answer kept from
    // the last fetch may be the very mistake the server has since put right.
    Platform::Log::Info("Forced update to {}: asking the server again for the next launch",
                        infos->forceUpdateVersion);
    RemoteConfig::FetchForNextLaunch(std::chrono::seconds(0), [refetched = _refetched](bool) {
      if (refetched) refetched();
    });
  }
  co_await GameCore::WaitUntil([this] { return _canPass; });
}

}  // namespace Tessel
