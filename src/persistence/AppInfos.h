#pragma once

#include <string>

#include "persistence/Data.h"

namespace Tessel {

// Store, rating and update addresses; built each launch from its remote default text.
class AppInfos final : public Record<AppInfos> {
 public:
  static constexpr std::string_view kFullName = "Tessel.AppInfos";

  std::string appStoreUrl;
  std::string playStoreUrl;
  // Dot-separated numbers; empty means no minimum.
  std::string forceUpdateVersion;
  std::string forceUpdateMessage;
  std::string appStoreForceUpdateUrl;
  std::string playStoreForceUpdateUrl;
  std::string appStoreRateUrl;
  std::string playStoreRateUrl;
  std::string shareGameLink;

  Tessel::DataType DataType() const override { return Tessel::DataType::DontSave; }

  // The iPhone value on an iPhone, the other value everywhere else.
  const std::string& ForceUpdateUrl() const {
    return IsIPhone() ? appStoreForceUpdateUrl : playStoreForceUpdateUrl;
  }
  const std::string& RateUrl() const { return IsIPhone() ? appStoreRateUrl : playStoreRateUrl; }

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("appStoreUrl", self.appStoreUrl);
    v("playStoreUrl", self.playStoreUrl);
    v("forceUpdateVersion", self.forceUpdateVersion);
    v("forceUpdateMessage", self.forceUpdateMessage);
    v("appStoreForceUpdateUrl", self.appStoreForceUpdateUrl);
    v("playStoreForceUpdateUrl", self.playStoreForceUpdateUrl);
    v("appStoreRateUrl", self.appStoreRateUrl);
    v("playStoreRateUrl", self.playStoreRateUrl);
    v("shareGameLink", self.shareGameLink);
  }

 private:
  static constexpr bool IsIPhone() {
#if defined(__APPLE__) && defined(TESSEL_IOS)
    return true;
#else
    return false;
#endif
  }
};

}  // namespace Tessel
