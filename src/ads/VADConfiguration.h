#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ads/InterstitialConfig.h"
#include "platform/ads/AdMediation.h"

namespace Tessel {

// The SDK's ad unit ids.
struct AdConfiguration {
  std::string bannerId;
  std::string interstitialId;
  std::string rewardedId;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("bannerId", self.bannerId);
    v("interstitialId", self.interstitialId);
    v("rewardedId", self.rewardedId);
  }
};

class VADConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ad layer's settings, shipped as assets/config/vad_configuration.json.
class VADConfiguration {
 public:
  static constexpr const char* kAssetPath = "config/vad_configuration.json";
  // Overrides the file's key when set, so that a build can keep the key out of the assets.
  static constexpr const char* kSdkKeyVariable = "TESSEL_AD_SDK_KEY";

  bool autoInit = true;
  bool logging = false;
  // Seconds before retrying a failed interstitial or rewarded load; never empty.
  std::vector<float> retryWaitTimes{30, 60, 90, 180};
  Platform::Ads::BannerPosition bannerPosition = Platform::Ads::BannerPosition::BottomCenter;
  // A credential: never logged.
  std::string sdkKey;
  // Ad unit ids of the other mobile platform; not read on this one.
  std::optional<Tessel::AdConfiguration> iOSAdConfig;
  std::optional<Tessel::AdConfiguration> androidAdConfig;
  // Gating settings used when no stored remote settings apply.
  std::optional<Tessel::InterstitialConfig> interstitialConfig;

  // The ad unit ids this build uses.
  const std::optional<Tessel::AdConfiguration>& AdConfiguration() const { return androidAdConfig; }

  // Loaded once and kept. A missing asset gives the constructor values; a malformed one is
  // logged and gives nullptr. The key variable, when set, replaces the stored key.
  static std::shared_ptr<const VADConfiguration> Instance();
  // Missing keys keep their constructor values. Throws VADConfigurationError naming the file, the
  // field and what was expected (never the key's value).
  static VADConfiguration Parse(std::string_view text, const std::string& fileName);
  // Nullopt when the file does not exist; throws VADConfigurationError when it cannot be used.
  static std::optional<VADConfiguration> Load(const std::filesystem::path& file);
  // The shipped asset, under Platform::AssetsFolder().
  static std::filesystem::path DefaultFile();

  // Tests: keep this one (nullptr: the configuration cannot be obtained), or load again on next use.
  static void SetInstance(std::shared_ptr<const VADConfiguration> configuration);
  static void ResetInstance();
};

}  // namespace Tessel
