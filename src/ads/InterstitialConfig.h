#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel {

struct PlacementConfig {
  // Carried in the settings; the gating does not read it.
  bool enable = false;
  std::string id;
  // The placement qualifies from the hit that brings its counter to this value until an
  // interstitial shown for it has been dismissed.
  std::int32_t hitCount = 0;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("enable", self.enable);
    v("id", self.id);
    v("hitCount", self.hitCount);
  }
};

// Settings of the interstitial gating; all zero and no placements when constructed.
struct InterstitialConfig {
  std::int32_t maxAdsPerDay = 0;
  std::int32_t minutesPerAd = 0;
  std::int32_t ftuePreventInHours = 0;
  std::int32_t sessionPreventInMinutes = 0;
  std::vector<PlacementConfig> placements;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("maxAdsPerDay", self.maxAdsPerDay);
    v("minutesPerAd", self.minutesPerAd);
    v("ftuePreventInHours", self.ftuePreventInHours);
    v("sessionPreventInMinutes", self.sessionPreventInMinutes);
    v("placements", self.placements);
  }

  // Compact JSON, keys in field order.
  std::string ToJson() const;
  // Keys that are missing keep their constructed values. Throws Platform::Json::JsonError.
  static InterstitialConfig FromJson(std::string_view text);
};

}  // namespace Tessel
