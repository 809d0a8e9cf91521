#pragma once

// The ad-mediation SDK as the game sees it: initialisation with a key, user consent, a banner,
// interstitial and rewarded advertisements with their callbacks, and the one mediated network's
// data-processing settings. The build fills it with the local test network (TestAdNetwork.h).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform::Ads {

enum class AdFormat { Banner = 0, Interstitial = 1, Rewarded = 2 };

enum class BannerPosition {
  TopLeft,
  TopCenter,
  TopRight,
  Centered,
  CenterLeft,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};

// "BottomCenter" and so on; nullopt for any other text.
std::optional<BannerPosition> ParseBannerPosition(std::string_view name);
std::string_view BannerPositionName(BannerPosition position);
// "TopLeft, TopCenter, ..." for messages that list the choices.
std::string BannerPositionNames();

// Why a load or a show failed.
struct AdError {
  int code = 0;
  std::string message;
  // The mediated network's own account of a failed load.
  std::string adLoadFailureInfo;

  // For log lines.
  std::string Description() const;
  // For failure events.
  const std::string& AdLoadFailureInfo() const { return adLoadFailureInfo; }
};

struct AdReward {
  std::string label;
  int amount = 0;
};

// A multicast SDK callback. A listener is added under a key so that it can be removed again;
// listeners run in the order they were added, on a snapshot of the list. A listener that throws
// stops the delivery and the exception reaches the SDK's caller.
template <typename... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Add(const void* key, Handler handler) {
    if (handler) _listeners.emplace_back(key, std::move(handler));
  }
  // Removes the last listener added under the key; an unknown key is ignored.
  void Remove(const void* key) {
    for (auto it = _listeners.rbegin(); it != _listeners.rend(); ++it) {
      if (it->first == key) {
        _listeners.erase(std::next(it).base());
        return;
      }
    }
  }
  void Clear() { _listeners.clear(); }
  std::size_t Count() const { return _listeners.size(); }
  void Invoke(Args... args) const {
    if (_listeners.empty()) return;
    auto snapshot = _listeners;
    for (auto& entry : snapshot) entry.second(args...);
  }

 private:
  std::vector<std::pair<const void*, Handler>> _listeners;
};

// Every callback arrives on the main thread, from Update.
class IAdMediationSdk {
 public:
  virtual ~IAdMediationSdk() = default;

  virtual void SetVerboseLogging(bool enabled) = 0;
  // The key is a credential: implementations never write it to the log.
  virtual void SetSdkKey(const std::string& key) = 0;
  // Completes later with OnSdkInitialized.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;

  virtual void SetHasUserConsent(bool consent) = 0;
  virtual bool HasUserConsent() const = 0;

  // The banner then loads, and refreshes, by itself; it is drawn while shown and loaded.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  // Main thread, once per frame: moves the SDK's own time on and delivers what is due.
  virtual void Update(float unscaledDeltaTime) = 0;

  SdkEvent<> OnSdkInitialized;

  SdkEvent<const std::string&> OnBannerLoaded;
  SdkEvent<const std::string&, const AdError&> OnBannerLoadFailed;
  SdkEvent<const std::string&> OnBannerClicked;

  SdkEvent<const std::string&> OnInterstitialLoaded;
  SdkEvent<const std::string&, const AdError&> OnInterstitialLoadFailed;
  SdkEvent<const std::string&> OnInterstitialDisplayed;
  SdkEvent<const std::string&> OnInterstitialHidden;
  SdkEvent<const std::string&> OnInterstitialClicked;

  SdkEvent<const std::string&> OnRewardedAdLoaded;
  SdkEvent<const std::string&, const AdError&> OnRewardedAdLoadFailed;
  SdkEvent<const std::string&> OnRewardedAdDisplayed;
  SdkEvent<const std::string&, const AdError&> OnRewardedAdDisplayFailed;
  SdkEvent<const std::string&, const AdReward&> OnRewardedAdReceivedReward;
  SdkEvent<const std::string&> OnRewardedAdClicked;
  SdkEvent<const std::string&> OnRewardedAdHidden;
};

// The data-processing settings of the one mediated network that asks for them.
class IMediatedNetwork {
 public:
  virtual ~IMediatedNetwork() = default;
  // An empty list: no data-processing options apply. Unknown options throw std::invalid_argument.
  virtual void SetDataProcessingOptions(const std::vector<std::string>& options) = 0;
};

// The process-wide SDK: the test network, with settings from the shipped asset, until replaced.
class AdMediation {
 public:
  static IAdMediationSdk& Sdk();
  static IMediatedNetwork& MediatedNetwork();
  static void Set(std::shared_ptr<IAdMediationSdk> sdk, std::shared_ptr<IMediatedNetwork> network);
  // Back to a fresh default network on the next use.
  static void Reset();
};

}  // namespace Platform::Ads
