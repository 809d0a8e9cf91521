/*
 * Puts the build's prefix before each key on its way to the remote-configuration service, both
 * when defaults are installed and when values are read.
 */
#include "services/RemoteConfig.h"

#include <stdexcept>

#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/remote/RemoteConfigService.h"

namespace Tessel {

std::string_view RemoteConfig::kPrefix() { return Platform::AppInfo::IsDebugBuild() ? "stag_" : "prod_"; }

void RemoteConfig::AddDefaultData(const std::string& key, std::string value) {
  if (!_defaultData.emplace(key, std::move(value)).second)
    throw std::logic_error("Remote default is already added");
}

void RemoteConfig::Initialize() {
  std::map<std::string, std::string> defaults;
  // In a debug build "ads" becomes "stag_ads". The values are moved out, so the map is cleared
  // below rather than kept.
  for (auto& [key, value] : _defaultData) defaults.emplace(std::string(kPrefix()) + key, std::move(value));
  Platform::OutsideServices::RemoteConfig().SetDefaults(std::move(defaults));
  _defaultData.clear();
}

std::string RemoteConfig::GetData(const std::string& key) const {
  return Platform::OutsideServices::RemoteConfig().GetValue(std::string(kPrefix()) + key);
}

}  // namespace Tessel
