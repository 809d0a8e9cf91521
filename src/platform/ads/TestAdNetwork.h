#pragma once

// A mediation network that runs on this machine: ads fill after a configured latency with a
// configured chance and show as full-screen overlays of the engine (when one is running). Tests
// can switch it to scripted mode and dictate every load and show outcome.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdMediation.h"
#include "platform/json/ConfigError.h"
#include "platform/random/Random.h"

namespace Platform::Ads {

class AdOverlayView;

using TestAdNetworkSettingsError = Json::ConfigError;

struct TestAdFormatSettings {
  double fillRate = 1;     // chance that a load fills, 0 to 1
  double loadLatency = 1;  // seconds from the request to its answer
};

struct TestAdNetworkSettings {
  static constexpr const char* kAssetPath = "config/test_ad_network.json";

  double initializationLatency = 0.5;
  TestAdFormatSettings banner{1, 1};
  // A shown banner loads a fresh ad this often; 0: never.
  double bannerRefreshInterval = 30;
  TestAdFormatSettings interstitial{0.9, 2};
  TestAdFormatSettings rewarded{0.9, 2};
  std::string rewardLabel = "coins";
  int rewardAmount = 1;

  // Missing keys keep their defaults; unknown keys are ignored. Throws TestAdNetworkSettingsError
  // naming the file, the field and what was expected.
  static TestAdNetworkSettings Parse(std::string_view text, const std::string& fileName);
  // A missing file gives the defaults.
  static TestAdNetworkSettings Load(const std::filesystem::path& file);
  // The shipped asset, under Platform::AssetsFolder().
  static std::filesystem::path DefaultFile();
};

// What a scripted load answers.
struct LoadOutcome {
  bool fill = true;
  float latency = 0;
  AdError error{204, "No fill", "The test network had no ad to fill the request"};

  static LoadOutcome Fill(float latency = 0) { return {true, latency, {}}; }
  static LoadOutcome Fail(int code = 204, std::string message = "No fill", float latency = 0) {
    return {false, latency, {code, message, "The test network failed the request: " + message}};
  }
};

// What the player does with a scripted full-screen ad.
struct ShowOutcome {
  enum class Kind {
    Watch,          // the overlay opens and waits for taps, as unscripted
    Complete,       // watched to the end (rewarded: paid), then closed
    CloseEarly,     // closed before the end (rewarded: nothing paid)
    FailToDisplay,  // rewarded: display failed; interstitial: nothing shown, the ad stays ready
  };
  Kind kind = Kind::Watch;
  bool click = false;  // the player taps the ad once while it shows
};

class TestAdNetwork final : public IAdMediationSdk, public IMediatedNetwork {
 public:
  // How long an interstitial shows before it can be closed, and how long a rewarded ad must play.
  static constexpr float kInterstitialCloseDelay = 2;
  static constexpr float kRewardedDuration = 5;

  // `random` decides which loads fill.
  TestAdNetwork(TestAdNetworkSettings settings, std::shared_ptr<IRandom> random);
  // Makes the network from the shipped settings (the built-in ones when the file is unusable) and
  // installs it as the process-wide SDK.
  static void InstallShipped(std::shared_ptr<IRandom> random);
  ~TestAdNetwork() override;
  TestAdNetwork(const TestAdNetwork&) = delete;
  TestAdNetwork& operator=(const TestAdNetwork&) = delete;

  const TestAdNetworkSettings& Settings() const { return _settings; }
  void SetSettings(TestAdNetworkSettings settings) { _settings = std::move(settings); }

  // IAdMediationSdk
  void SetVerboseLogging(bool enabled) override { _verbose = enabled; }
  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return _initialized; }
  void SetHasUserConsent(bool consent) override;
  bool HasUserConsent() const override { return _consent; }
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId) override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId) override;
  void Update(float unscaledDeltaTime) override;

  // IMediatedNetwork: the only option it knows is "LDU".
  void SetDataProcessingOptions(const std::vector<std::string>& options) override;

  // Scripted mode: loads answer with queued outcomes (a load with none queued waits for one) and
  // shows play queued outcomes (none queued: Watch). Chance and latency settings are not used.
  void SetScripted(bool scripted) { _scripted = scripted; }
  bool IsScripted() const { return _scripted; }
  void QueueLoad(AdFormat format, LoadOutcome outcome);
  void QueueShow(AdFormat format, ShowOutcome outcome);
  // Makes the data-processing call throw, as a broken network SDK would.
  void FailDataProcessingCall(bool fail) { _failDataProcessing = fail; }

  // What the player does on screen; the overlay's buttons call these too. False when nothing
  // was there to tap (or the close button is not offered yet).
  bool TapClose();
  bool TapAd();
  bool TapBanner();

  // For tests and the overlay.
  bool HasSdkKey() const { return !_sdkKey.empty(); }
  double Time() const { return _time; }
  // Load calls received (CreateBanner for the banner); refreshes are not counted.
  int RequestCount(AdFormat format) const;
  // Loads that are waiting for their answer.
  int PendingLoadCount(AdFormat format) const;
  int ShowCount(AdFormat format) const;
  bool IsBannerCreated() const { return _banner.has_value(); }
  // Shown by the game and holding an ad: what the overlay draws.
  bool IsBannerVisible() const;
  std::optional<BannerPosition> BannerPositionOf() const;
  // The full-screen ad on screen, if any.
  std::optional<AdFormat> ShowingFormat() const;
  bool IsCloseOffered() const;
  // Whole seconds left until a showing rewarded ad pays (0 once paid).
  int RewardCountdown() const;
  bool IsRewardEarned() const;
  int DataProcessingCallCount() const { return _dataProcessingCalls; }
  const std::vector<std::string>& DataProcessingOptions() const { return _dataProcessingOptions; }

 private:
  struct Scheduled {
    double due;
    std::uint64_t seq;
    std::function<void()> fire;
  };
  struct Unit {
    bool ready = false;
    int pending = 0;
  };
  struct Banner {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    bool shown = false;
    bool hasAd = false;
    bool loading = false;
  };
  struct FullScreen {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double start = 0;
    bool rewardPaid = false;
  };

  void Schedule(double delay, std::function<void()> fire);
  void RequestLoad(AdFormat format, const std::string& adUnitId);
  void Answer(AdFormat format, const std::string& adUnitId, const LoadOutcome& outcome);
  void Deliver(AdFormat format, const std::string& adUnitId, const LoadOutcome& outcome);
  LoadOutcome DrawOutcome(AdFormat format) const;
  void BannerRefresh();
  void ShowFullScreen(AdFormat format, const std::string& adUnitId);
  void PlayScripted(AdFormat format, const std::string& adUnitId, const ShowOutcome& outcome);
  void PayReward();
  void SyncView();
  bool Ready(AdFormat format, const std::string& adUnitId) const;
  void Trace(const std::string& line) const;

  TestAdNetworkSettings _settings;
  std::shared_ptr<IRandom> _random;
  bool _verbose = false;
  std::string _sdkKey;
  bool _initialized = false;
  bool _initializing = false;
  bool _consent = false;
  double _time = 0;
  std::uint64_t _nextSeq = 0;
  std::vector<Scheduled> _scheduled;
  std::map<std::pair<AdFormat, std::string>, Unit> _units;
  std::optional<Banner> _banner;
  std::optional<FullScreen> _showing;
  bool _scripted = false;
  std::map<AdFormat, std::deque<LoadOutcome>> _loadScript;
  std::map<AdFormat, std::deque<ShowOutcome>> _showScript;
  // Scripted loads waiting for an outcome, oldest first.
  std::map<AdFormat, std::deque<std::string>> _waiting;
  std::map<AdFormat, int> _requests;
  std::map<AdFormat, int> _shows;
  bool _failDataProcessing = false;
  int _dataProcessingCalls = 0;
  std::vector<std::string> _dataProcessingOptions;
  std::unique_ptr<AdOverlayView> _view;
};

}  // namespace Platform::Ads
