#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ads/InterstitialConfig.h"
#include "core/Callback.h"

namespace Tessel {

enum class AdType { Banner = 0, Interstitial = 1, Rewarded = 2 };

struct AdRuntimeData {
  // Failed loads in a row.
  std::int32_t numRetry = 0;
  // A load request is pending.
  bool isLoading = false;
};

// The game's advertising layer: keeps one banner, interstitial and rewarded ad loaded over the
// mediation SDK, retries failed loads, stores the player's consent and gates interstitials.
// Main thread only; waiting work runs on Vantor::Runner.
class VAD {
 public:
  using RewardCompleted = std::function<void(const std::string& label, float amount)>;
  using RewardFailed = std::function<void()>;

  static inline GameCore::Callback<> OnBannerLoaded;
  static inline GameCore::Callback<> OnBannerFailed;
  static inline GameCore::Callback<> OnBannerClicked;
  static inline GameCore::Callback<> OnInterstitialLoaded;
  static inline GameCore::Callback<const std::string&> OnInterstitialFailed;
  static inline GameCore::Callback<> OnInterstitialDismissed;
  static inline GameCore::Callback<> OnInterstitialShown;
  static inline GameCore::Callback<> OnInterstitialClicked;
  static inline GameCore::Callback<> OnRewardedLoaded;
  static inline GameCore::Callback<const std::string&> OnRewardedFailed;
  static inline GameCore::Callback<const std::string&> OnRewardedFailedToPlay;
  static inline GameCore::Callback<> OnRewardedClosed;
  static inline GameCore::Callback<> OnRewardedShown;
  static inline GameCore::Callback<> OnRewardedClicked;
  static inline GameCore::Callback<const std::string&, float> OnRewardedReceivedReward;

  // The placement of the interstitial shown last through HitAndShowInterstitial.
  static inline std::string lastShownPlacementId;

  // Once per run; later calls do nothing.
  static void Initialize();
  // The SDK reports that it is initialised.
  static bool IsInitialized();

  // Preference "Ads_GDPRConsent" = 1; setting it stores 1 or 0 and flushes at once.
  static bool HasGDPRConsent();
  static void SetHasGDPRConsent(bool consent);
  static void AcceptGDPR();
  static bool ShouldShowIDFAConsent();
  static void ShowIDFAConsent();

  static void ShowBanner();
  static void HideBanner();
  static bool IsBannerReady();

  static bool IsInterstitialReady();
  static void ShowInterstitial();
  // Counts a hit of the placement and says whether an interstitial may be shown now.
  static bool HitInterstitial(const std::string& placementId);
  // Shows one when the hit qualifies and an interstitial is ready.
  static void HitAndShowInterstitial(const std::string& placementId);
  // Stored for the next start of this application version; this run's gating stays as it is.
  static void SetRemoteConfig(const InterstitialConfig& config);

  static bool IsRewardedReady();
  // Not ready: logged, and neither callback is ever called. Otherwise onCompleted runs when the
  // ad has paid, onFailed when it could not play; closing early calls neither.
  static void ShowRewarded(RewardCompleted onCompleted, RewardFailed onFailed = {});
  // Runs `then` once the rewarded ad shown last has left the screen (closed, or failed to play);
  // at once when none is on screen. A reward arrives while its ad still shows: what it animates waits.
  static void AfterRewardedClosed(std::function<void()> then);

  static void OpenDebug() {}

  // Observed state, for tests and diagnostics.
  static const AdRuntimeData& RuntimeData(AdType type);
  static bool IsBannerShowing();

  // Forgets everything above and leaves the SDK; the runner and the SDK are the test's to reset.
  static void ResetForTests();
};

// The platform calls LoadConsoleScene once when the application starts.
class VAD_AutoInitialize {
 public:
  static void LoadConsoleScene();
};

}  // namespace Tessel
