#include "services/RemoteConfig.h"

#include <stdexcept>
#include <utility>

#include "ads/InterstitialConfig.h"
#include "persistence/AppInfos.h"
#include "persistence/RateConfig.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/json/Json.h"
#include "platform/remote/RemoteConfigService.h"

namespace Tessel {

namespace {

// Read as its reader reads it, but strictly: a field of the wrong type would leave the reader with
// constructor values instead of the shipped defaults.
template <typename T>
std::optional<std::string> ReadFault(const std::string& text) {
  try {
    T value;
    Platform::Json::ReadText(text, value);
    return std::nullopt;
  } catch (const Platform::Json::JsonError& error) {
    return error.what();
  }
}

}  // namespace

std::string_view RemoteConfig::kPrefix() { return Platform::AppInfo::IsDebugBuild() ? "stag_" : "prod_"; }

void RemoteConfig::AddDefaultData(const std::string& key, std::string value) {
  if (!_defaultData.emplace(key, std::move(value)).second)
    throw std::logic_error("Remote default is already added");
}

void RemoteConfig::Initialize() {
  std::map<std::string, std::string> defaults;
  for (auto& [key, value] : _defaultData) defaults.emplace(std::string(kPrefix()) + key, std::move(value));
  auto& service = Platform::OutsideServices::RemoteConfig();
  service.SetDefaults(std::move(defaults));
  service.SetValueCheck([](const std::string& key, const std::string& text) -> std::optional<std::string> {
    // The other build's values are not read here.
    if (!key.starts_with(kPrefix())) return std::nullopt;
    return ValueFault(std::string_view(key).substr(kPrefix().size()), text);
  });
  _defaultData.clear();
}

std::string RemoteConfig::GetData(const std::string& key) const {
  return Platform::OutsideServices::RemoteConfig().GetValue(std::string(kPrefix()) + key);
}

std::optional<std::string> RemoteConfig::ValueFault(std::string_view key, const std::string& text) {
  if (key == "ads") return ReadFault<InterstitialConfig>(text);
  if (key == "appInfos") return ReadFault<AppInfos>(text);
  if (key == "rateConfig") return ReadFault<RateConfig>(text);
  return std::nullopt;
}

void RemoteConfig::FetchForNextLaunch(std::chrono::seconds cacheExpiry, std::function<void(bool)> ended) {
  Platform::OutsideServices::RemoteConfig().Fetch(
      cacheExpiry, [ended = std::move(ended)](Platform::FetchStatus) {
        auto& remote = Platform::OutsideServices::RemoteConfig();
        if (remote.LastFetchStatus() != Platform::FetchStatus::Success) {
          if (ended) ended(false);
          return;
        }
        remote.Activate([ended](bool) {
          if (ended) ended(true);
        });
      });
}

}  // namespace Tessel
