#include "ads/VAD.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ads/AdConditions.h"
#include "ads/VADConfiguration.h"
#include "core/Frame.h"
#include "core/Routine.h"
#include "core/VantorRunner.h"
#include "platform/ads/AdMediation.h"
#include "platform/app/AppInfo.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace Tessel {

namespace {

using Platform::Log;
using Platform::Ads::AdError;
using Platform::Ads::AdReward;

constexpr const char* kConsentKey = "Ads_GDPRConsent";
constexpr const char* kInterstitialConfigKey = "Ads_InterstitialConfigKey";
constexpr const char* kInterstitialConfigVersionKey = "Ads_InterstitialConfigVersionKey";

struct State {
  std::shared_ptr<const VADConfiguration> mainConfig;
  std::optional<AdConfiguration> adConfig;
  std::map<AdType, AdRuntimeData> runtimeData{
      {AdType::Banner, {}}, {AdType::Interstitial, {}}, {AdType::Rewarded, {}}};
  bool isBannerReady = false;
  bool isBannerShowing = false;
  bool isBannerLoaded = false;
  bool isShowIDFAConsent = false;
  std::optional<InterstitialConfig> interstitialConfig;
  std::vector<std::unique_ptr<ICondition>> globalConditions;
  std::map<std::string, std::unique_ptr<HitCountCondition>> placementConditions;
  VAD::RewardCompleted onLocalRewardCompleted;
  VAD::RewardFailed onLocalRewardFailed;
  // A rewarded ad is on screen, and what waits for it to close.
  bool rewardedOnScreen = false;
  std::vector<std::function<void()>> afterRewardedClosed;
  bool pumping = false;
};

State& S() {
  static State state;
  return state;
}

// Identifies the layer's listeners on the SDK's callbacks.
const void* ListenerKey() {
  static const char key = 0;
  return &key;
}

Platform::Ads::IAdMediationSdk& Sdk() { return Platform::Ads::AdMediation::Sdk(); }

// The SDK's callbacks arrive from its per-frame update, driven here on the layer's own runner.
const GameCore::Action& SdkPump() {
  // One static action, so that Initialize and ResetForTests hand the runner the same object to
  // schedule and unschedule.
  static const GameCore::Action pump([] { Sdk().Update(GameCore::Frame::UnscaledDeltaTime()); },
                                     ListenerKey());
  return pump;
}

// Removing the key before adding it leaves one listener per event even if the SDK reports its
// initialization more than once.
template <typename Event, typename Handler>
void HoldOnce(Event& event, Handler handler) {
  event.Remove(ListenerKey());
  event.Add(ListenerKey(), std::move(handler));
}

// Stops an exception from a game callback here, so the steps after it in the handler still run,
// such as the new load after a rewarded ad failed to play.
template <typename F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error("[VAD] Exception in {}: {}", what, e.what());
  } catch (...) {
    Log::Error("[VAD] Exception in {}", what);
  }
}

void Start(GameCore::Routine routine) {
  Vantor::Runner::InitRunner();
  Vantor::Runner::StartRoutine(std::move(routine));
}

// Failure n in a row takes entry n - 1, and the last entry repeats: with waits of 2, 4 and 8
// seconds, the first failure waits 2, the third 8 and the fifth 8 too. Without a configuration or
// any entries the retry comes at once.
float RetryWait(int numRetry) {
  const auto& config = S().mainConfig;
  if (!config || config->retryWaitTimes.empty()) return 0;
  const auto& waits = config->retryWaitTimes;
  // The lower bound keeps a count of 0 from becoming a huge unsigned index; size() - 1 cannot wrap
  // because an empty list has already returned.
  const auto index =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(0, numRetry - 1)), waits.size() - 1);
  return waits[index];
}

// Loading -----------------------------------------------------------------------------------------

// What sets the three formats apart while they load: their names in the log, their ad unit id and
// the SDK call that asks for one.
struct AdUnit {
  // Also the key of this format's entry in State::runtimeData.
  AdType type;
  // In "Can not load ... ad".
  const char* missingName;
  // In "Request ..." and "Requesting ...".
  const char* requestName;
  // In "... failed to load".
  const char* name;
  // A pointer to member, so the id is read from the current adConfig when the load runs and the
  // units can be compile-time constants.
  std::string AdConfiguration::*id;
  void (*request)(const std::string& id);
};

// Reads mainConfig without a check; LoadRoutine makes that check right before it calls the
// request.
void RequestBanner(const std::string& id) { Sdk().CreateBanner(id, S().mainConfig->bannerPosition); }
void RequestInterstitial(const std::string& id) { Sdk().LoadInterstitial(id); }
void RequestRewarded(const std::string& id) { Sdk().LoadRewardedAd(id); }

constexpr AdUnit kBanner{AdType::Banner, "Banner", "Banner", "Banner", &AdConfiguration::bannerId,
                         RequestBanner};
constexpr AdUnit kInterstitial{
    AdType::Interstitial, "interstitial", "Interstitial", "Interstitial", &AdConfiguration::interstitialId,
    RequestInterstitial};
constexpr AdUnit kRewarded{
    AdType::Rewarded, "Rewarded", "Rewarded Video", "Rewarded", &AdConfiguration::rewardedId,
    RequestRewarded};

// The routine keeps a reference to the unit across its wait, so the unit must outlive it; kBanner,
// kInterstitial and kRewarded last for the whole program.
GameCore::Routine LoadRoutine(const AdUnit& unit, float wait) {
  // Once asked for, the banner is not asked for again by ShowBanner.
  if (unit.type == AdType::Banner) S().isBannerLoaded = true;
  if (!S().adConfig || ((*S().adConfig).*unit.id).empty()) {
    Log::Error("[VAD] Can not load {} ad. Either configuration is null or id is empty", unit.missingName);
    co_return;
  }
  // One load per format at a time: a request that comes during the wait or while the SDK is
  // loading is dropped. FinishLoad and RetryLoad clear the flag.
  if (S().runtimeData[unit.type].isLoading) co_return;
  S().runtimeData[unit.type].isLoading = true;
  co_await GameCore::WaitForSeconds(wait);
  // The state may have been reset during the wait, and the request needs both configurations.
  if (!S().adConfig || !S().mainConfig) co_return;
  Log::Info("[VAD] Requesting {}...", unit.requestName);
  unit.request((*S().adConfig).*unit.id);
}

// The log line is written even if LoadRoutine then drops the request; "Requesting" in the log
// marks the loads that reach the SDK.
void RequestLoad(const AdUnit& unit, float wait) {
  Log::Info("[VAD] Request {} [Num retry - {}] [Wait time - {}s]", unit.requestName,
            S().runtimeData[unit.type].numRetry, wait);
  Start(LoadRoutine(unit, wait));
}

// Setting the count back to zero makes the next failure start again from the first configured
// wait.
void FinishLoad(const AdUnit& unit) {
  auto& data = S().runtimeData[unit.type];
  data.isLoading = false;
  data.numRetry = 0;
}

void LogLoadFailure(const AdUnit& unit, const AdError& error) {
  Log::Warning("[VAD] {} failed to load - [Reason - {}]", unit.name, error.Description());
}

// Counts the failure and asks again after the wait configured for that many failures in a row.
void RetryLoad(const AdUnit& unit) {
  auto& data = S().runtimeData[unit.type];
  data.numRetry += 1;
  // Cleared before the new request, which would otherwise take the failed load for a running one
  // and return without asking.
  data.isLoading = false;
  RequestLoad(unit, RetryWait(data.numRetry));
}

// Banner ------------------------------------------------------------------------------------------

void OnBannerLoadedEvent(const std::string&) {
  FinishLoad(kBanner);
  S().isBannerReady = true;
  Log::Info("[VAD] Banner Loaded - is show = {}", S().isBannerShowing ? "True" : "False");
  if (S().adConfig) {
    // The game may have hidden or shown the banner while it was loading, so its latest wish
    // decides.
    if (S().isBannerShowing)
      Sdk().ShowBanner(S().adConfig->bannerId);
    else
      Sdk().HideBanner(S().adConfig->bannerId);
  }
  VAD::OnBannerLoaded.Invoke();
}

// A banner that failed is not asked for again this run.
void OnBannerFailedEvent(const std::string&, const AdError& error) {
  LogLoadFailure(kBanner, error);
  VAD::OnBannerFailed.Invoke();
}

void OnBannerClickedEvent(const std::string&) { VAD::OnBannerClicked.Invoke(); }

// Interstitial ------------------------------------------------------------------------------------

void OnInterstitialLoadedEvent(const std::string&) {
  FinishLoad(kInterstitial);
  Log::Info("[VAD] Interstitial Loaded");
  VAD::OnInterstitialLoaded.Invoke();
}

void OnInterstitialFailedEvent(const std::string&, const AdError& error) {
  LogLoadFailure(kInterstitial, error);
  // The retry is arranged before the game's listeners run, so it does not depend on what they do.
  RetryLoad(kInterstitial);
  VAD::OnInterstitialFailed.Invoke(error.AdLoadFailureInfo());
}

void OnInterstitialHiddenEvent(const std::string&) {
  Log::Warning("[VAD] Interstitial dismiss");
  // The dismissed ad is used up, so the next one is requested at once to be ready for a later hit.
  RequestLoad(kInterstitial, 0);
  // The pacing, cap and hit count conditions update their stored values from this event; without
  // it neither the cap nor the pacing would take effect.
  VAD::OnInterstitialDismissed.Invoke();
}

void OnInterstitialDisplayedEvent(const std::string&) {
  Log::Warning("[VAD] Interstitial shown");
  VAD::OnInterstitialShown.Invoke();
}

void OnInterstitialClickedEvent(const std::string&) {
  Log::Warning("[VAD] Interstitial clicked");
  VAD::OnInterstitialClicked.Invoke();
}

// Rewarded ----------------------------------------------------------------------------------------

void OnRewardedLoadedEvent(const std::string&) {
  FinishLoad(kRewarded);
  Log::Info("[VAD] Rewarded Loaded");
  VAD::OnRewardedLoaded.Invoke();
}

void OnRewardedFailedEvent(const std::string&, const AdError& error) {
  LogLoadFailure(kRewarded, error);
  RetryLoad(kRewarded);
  VAD::OnRewardedFailed.Invoke(error.AdLoadFailureInfo());
}

void OnRewardedReceivedRewardEvent(const std::string&, const AdReward& reward) {
  Log::Warning("[VAD] Rewarded receive reward");
  // Taken out first, so a callback that shows the next ad keeps the callbacks it stores.
  auto completed = std::move(S().onLocalRewardCompleted);
  S().onLocalRewardCompleted = nullptr;
  S().onLocalRewardFailed = nullptr;
  const auto amount = static_cast<float>(reward.amount);
  // Guarded apart from the caller's own callback, so a listener that throws does not cost the
  // player the reward.
  Guarded("OnRewardedReceivedReward", [&] { VAD::OnRewardedReceivedReward.Invoke(reward.label, amount); });
  Guarded("the reward callback", [&] {
    if (completed) completed(reward.label, amount);
  });
}

// The ad is off the screen: what waited for that runs now, in order.
void RewardedOffScreen() {
  S().rewardedOnScreen = false;
  auto waiting = std::move(S().afterRewardedClosed);
  S().afterRewardedClosed.clear();
  for (auto& then : waiting) Guarded("a wait for the rewarded ad to close", [&] { then(); });
}

void OnRewardedDisplayFailedEvent(const std::string&, const AdError& error) {
  Log::Warning("[VAD] Rewarded failed to play");
  auto failed = std::move(S().onLocalRewardFailed);
  S().onLocalRewardCompleted = nullptr;
  S().onLocalRewardFailed = nullptr;
  Guarded("OnRewardedFailedToPlay", [&] { VAD::OnRewardedFailedToPlay.Invoke(error.AdLoadFailureInfo()); });
  Guarded("the failure callback", [&] {
    if (failed) failed();
  });
  // The ad that failed is used up; without a new load no rewarded ad would come again this run.
  RequestLoad(kRewarded, 0);
  RewardedOffScreen();
}

void OnRewardedDisplayedEvent(const std::string&) {
  Log::Warning("[VAD] Rewarded shown");
  VAD::OnRewardedShown.Invoke();
}

void OnRewardedClickedEvent(const std::string&) {
  Log::Warning("[VAD] Rewarded click");
  VAD::OnRewardedClicked.Invoke();
}

void OnRewardedHiddenEvent(const std::string&) {
  Log::Warning("[VAD] Rewarded closed");
  RequestLoad(kRewarded, 0);
  VAD::OnRewardedClosed.Invoke();
  RewardedOffScreen();
}

// Set-up ------------------------------------------------------------------------------------------

void LoadAllAds() {
  // The banner waits until it is to be shown.
  if (S().isBannerShowing) RequestLoad(kBanner, 0);
  RequestLoad(kInterstitial, 0);
  RequestLoad(kRewarded, 0);
}

// Every listener is in place before the first load is requested, so no result can arrive unheard.
void OnSdkInitializedEvent() {
  auto& sdk = Sdk();
  HoldOnce(sdk.OnBannerLoaded, OnBannerLoadedEvent);
  HoldOnce(sdk.OnBannerLoadFailed, OnBannerFailedEvent);
  HoldOnce(sdk.OnBannerClicked, OnBannerClickedEvent);
  HoldOnce(sdk.OnInterstitialLoaded, OnInterstitialLoadedEvent);
  HoldOnce(sdk.OnInterstitialLoadFailed, OnInterstitialFailedEvent);
  HoldOnce(sdk.OnInterstitialDisplayed, OnInterstitialDisplayedEvent);
  HoldOnce(sdk.OnInterstitialHidden, OnInterstitialHiddenEvent);
  HoldOnce(sdk.OnInterstitialClicked, OnInterstitialClickedEvent);
  // Held once as well: a second subscription would pay every reward twice.
  HoldOnce(sdk.OnRewardedAdLoaded, OnRewardedLoadedEvent);
  HoldOnce(sdk.OnRewardedAdLoadFailed, OnRewardedFailedEvent);
  HoldOnce(sdk.OnRewardedAdDisplayed, OnRewardedDisplayedEvent);
  HoldOnce(sdk.OnRewardedAdDisplayFailed, OnRewardedDisplayFailedEvent);
  HoldOnce(sdk.OnRewardedAdReceivedReward, OnRewardedReceivedRewardEvent);
  HoldOnce(sdk.OnRewardedAdClicked, OnRewardedClickedEvent);
  HoldOnce(sdk.OnRewardedAdHidden, OnRewardedHiddenEvent);
  // Without consent nothing is requested here; AcceptGDPR then starts the loads once it is given.
  if (VAD::HasGDPRConsent()) LoadAllAds();
}

// Covers the events held in OnSdkInitializedEvent plus OnSdkInitialized itself; an event added
// there has to be removed here too.
void Unsubscribe(Platform::Ads::IAdMediationSdk& sdk) {
  const void* key = ListenerKey();
  sdk.OnSdkInitialized.Remove(key);
  sdk.OnBannerLoaded.Remove(key);
  sdk.OnBannerLoadFailed.Remove(key);
  sdk.OnBannerClicked.Remove(key);
  sdk.OnInterstitialLoaded.Remove(key);
  sdk.OnInterstitialLoadFailed.Remove(key);
  sdk.OnInterstitialDisplayed.Remove(key);
  sdk.OnInterstitialHidden.Remove(key);
  sdk.OnInterstitialClicked.Remove(key);
  sdk.OnRewardedAdLoaded.Remove(key);
  sdk.OnRewardedAdLoadFailed.Remove(key);
  sdk.OnRewardedAdDisplayed.Remove(key);
  sdk.OnRewardedAdDisplayFailed.Remove(key);
  sdk.OnRewardedAdReceivedReward.Remove(key);
  sdk.OnRewardedAdClicked.Remove(key);
  sdk.OnRewardedAdHidden.Remove(key);
}

// Settings kept by SetRemoteConfig count only for the app version that stored them. After an
// update, or if the text cannot be parsed, the result is empty and BuildGating turns to the
// configuration.
std::optional<InterstitialConfig> StoredRemoteSettings() {
  auto& prefs = Platform::Preferences::Get();
  if (prefs.GetString(kInterstitialConfigVersionKey) != Platform::AppInfo::Version()) return std::nullopt;
  try {
    return InterstitialConfig::FromJson(prefs.GetString(kInterstitialConfigKey));
  } catch (const std::exception& e) {
    Log::Warning("[VAD] Stored interstitial settings are unreadable: {}", e.what());
    return std::nullopt;
  }
}

// Picks the stored remote settings first, then those of the configuration, and else all zeros. The
// conditions get a copy of the limits, so later changes to the settings do not reach them.
void BuildGating() {
  State& s = S();
  s.interstitialConfig = StoredRemoteSettings();
  if (!s.interstitialConfig && s.mainConfig) s.interstitialConfig = s.mainConfig->interstitialConfig;
  // Without settings every limit is zero, so the daily cap keeps interstitials off.
  if (!s.interstitialConfig) Log::Warning("[VAD] No interstitial settings: interstitials stay off");
  const InterstitialConfig config = s.interstitialConfig.value_or(InterstitialConfig{});

  // The old conditions unsubscribe as they are destroyed. Clearing them before new ones are built
  // keeps two sets from counting the same dismissal.
  s.placementConditions.clear();
  s.globalConditions.clear();
  s.globalConditions.push_back(std::make_unique<FTUECondition>());
  s.globalConditions.push_back(std::make_unique<SessionCondition>());
  s.globalConditions.push_back(std::make_unique<PacingCondition>());
  s.globalConditions.push_back(std::make_unique<CappingCondition>());
  for (auto& condition : s.globalConditions) condition->Init(config);
  for (const auto& placement : config.placements) {
    auto condition = std::make_unique<HitCountCondition>(placement);
    condition->Init(config);
    // If two placements share an id, the later one replaces the earlier.
    s.placementConditions[placement.id] = std::move(condition);
  }
}

}  // namespace

void VAD::Initialize() {
  auto& sdk = Sdk();
  State& s = S();
  // mainConfig is set before the SDK is ready, so a second call in between does nothing. A call
  // that found no configuration leaves it empty and may be repeated.
  if (sdk.IsInitialized() || s.mainConfig) return;
  auto config = VADConfiguration::Instance();
  if (!config) {
    Log::Error("[VAD] Configuration is null");
    return;
  }
  s.mainConfig = config;
  s.adConfig = config->AdConfiguration();
  // Only the ad unit ids: the SDK key is a credential.
  Log::Info("[VAD] Initialize with data: {}",
            s.adConfig ? Platform::Json::Dump(Platform::Json::Write(*s.adConfig)) : std::string("null"));

  Vantor::Runner::InitRunner();
  if (!s.pumping) {
    Vantor::Runner::ScheduleUpdate(SdkPump());
    s.pumping = true;
  }
  // Subscribed before InitializeSdk, so the report is heard even if it comes during that call.
  HoldOnce(sdk.OnSdkInitialized, OnSdkInitializedEvent);
  try {
    Platform::Ads::AdMediation::MediatedNetwork().SetDataProcessingOptions({});
  } catch (...) {
    // The mediated network's settings are optional; ads work without them.
  }
  sdk.SetVerboseLogging(config->logging);
  sdk.SetSdkKey(config->sdkKey);
  sdk.InitializeSdk();
  BuildGating();
}

bool VAD::IsInitialized() { return Sdk().IsInitialized(); }

// Only a stored 1 is consent; a missing key counts as none.
bool VAD::HasGDPRConsent() { return Platform::Preferences::Get().GetInt(kConsentKey, 0) == 1; }

void VAD::SetHasGDPRConsent(bool consent) {
  auto& prefs = Platform::Preferences::Get();
  prefs.SetInt(kConsentKey, consent ? 1 : 0);
  // Written out at once, so the answer is not left waiting for a later flush.
  prefs.Flush();
}

void VAD::AcceptGDPR() {
  auto& sdk = Sdk();
  if (!HasGDPRConsent()) {
    Log::Info("[VAD] Accept GDPR");
    SetHasGDPRConsent(true);
    sdk.SetHasUserConsent(true);
    // If the SDK is not ready yet, OnSdkInitializedEvent finds the stored consent and starts the
    // loads itself.
    if (sdk.IsInitialized()) LoadAllAds();
  }
  // Consent from an earlier run is in the preferences, but the SDK may not have been told, so it
  // is brought into line here.
  if (!sdk.HasUserConsent()) sdk.SetHasUserConsent(true);
  if (!S().isShowIDFAConsent) ShowIDFAConsent();
}

bool VAD::ShouldShowIDFAConsent() { return false; }

void VAD::ShowIDFAConsent() { S().isShowIDFAConsent = true; }

void VAD::ShowBanner() {
  State& s = S();
  // Set first, because LoadAllAds and OnBannerLoadedEvent read it: a banner asked for before
  // consent or before loading still appears later.
  s.isBannerShowing = true;
  Log::Info("[VAD] Show Banner");
  // Nothing loads before consent; AcceptGDPR requests the banner once it is given.
  if (!s.isBannerLoaded && Sdk().IsInitialized() && HasGDPRConsent()) Start(LoadRoutine(kBanner, 0));
  if (s.isBannerReady && s.adConfig) Sdk().ShowBanner(s.adConfig->bannerId);
}

void VAD::HideBanner() {
  Log::Info("[VAD] Hide Banner");
  // A load already running goes on, but its banner is hidden on arrival because of this flag.
  S().isBannerShowing = false;
  if (S().adConfig) Sdk().HideBanner(S().adConfig->bannerId);
}

bool VAD::IsBannerReady() { return S().isBannerReady; }

bool VAD::IsBannerShowing() { return S().isBannerShowing; }

// ShowInterstitial relies on this check when it reads adConfig, which is empty before Initialize.
bool VAD::IsInterstitialReady() {
  if (!Sdk().IsInitialized() || !S().adConfig) return false;
  return Sdk().IsInterstitialReady(S().adConfig->interstitialId);
}

void VAD::ShowInterstitial() {
  if (!IsInterstitialReady()) {
    Log::Error("[VAD] ShowInterstitial: interstitial is not ready!!!");
    return;
  }
  Log::Info("[VAD] Show Interstitial");
  Sdk().ShowInterstitial(S().adConfig->interstitialId);
}

// Not a plain query: asking raises and stores the placement's hit count, so call it once per real
// hit. While no conditions are built the answer is true, and readiness is checked separately.
bool VAD::HitInterstitial(const std::string& placementId) {
  State& s = S();
  bool result = true;
  std::string lines;
  for (auto& condition : s.globalConditions) {
    // Every condition is asked, even after one has said no.
    const bool qualified = condition->IsQualified();
    result = result && qualified;
    lines += condition->Info() + "\n";
  }
  if (auto it = s.placementConditions.find(placementId); it != s.placementConditions.end()) {
    // Asked even if a global condition has refused, so the hit still counts. With a hitCount of 3
    // and three hits inside the pacing interval, the first hit after the interval qualifies.
    const bool qualified = it->second->IsQualified();
    lines += it->second->Info() + "\n";
    result = result && qualified;
  }
  Log::Info("[VAD] " + lines);
  return result;
}

void VAD::HitAndShowInterstitial(const std::string& placementId) {
  // The hit comes first in the test, so it is counted even when no ad is ready.
  if (!HitInterstitial(placementId) || !IsInterstitialReady()) return;
  // Set before showing, since HitCountCondition::OnDismissed compares it with its own id to decide
  // whose count goes back to zero.
  lastShownPlacementId = placementId;
  ShowInterstitial();
}

// Only stores the settings. The conditions already built keep their limits, and the next start
// with the same app version picks the new ones up.
void VAD::SetRemoteConfig(const InterstitialConfig& config) {
  auto& prefs = Platform::Preferences::Get();
  prefs.SetString(kInterstitialConfigKey, config.ToJson());
  prefs.SetString(kInterstitialConfigVersionKey, Platform::AppInfo::Version());
}

bool VAD::IsRewardedReady() {
  if (!Sdk().IsInitialized() || !S().adConfig) return false;
  return Sdk().IsRewardedAdReady(S().adConfig->rewardedId);
}

void VAD::ShowRewarded(RewardCompleted onCompleted, RewardFailed onFailed) {
  if (!IsRewardedReady()) {
    Log::Error("[VAD] Show Rewarded Video: Rewarded Video is not ready!!!");
    return;
  }
  Log::Info("[VAD] Show Rewarded Video");
  S().onLocalRewardCompleted = std::move(onCompleted);
  S().onLocalRewardFailed = std::move(onFailed);
  S().rewardedOnScreen = true;
  Sdk().ShowRewardedAd(S().adConfig->rewardedId);
}

void VAD::AfterRewardedClosed(std::function<void()> then) {
  if (!then) return;
  if (!S().rewardedOnScreen) {
    then();
    return;
  }
  S().afterRewardedClosed.push_back(std::move(then));
}

// The reference shows live values, which change as loads start, fail and finish.
const AdRuntimeData& VAD::RuntimeData(AdType type) { return S().runtimeData[type]; }

void VAD::ResetForTests() {
  State& s = S();
  // Has to come before the state is replaced, which would forget that the pump is scheduled.
  if (s.pumping) Vantor::Runner::UnscheduleUpdate(SdkPump());
  Unsubscribe(Sdk());
  // The conditions leave OnInterstitialDismissed as they go.
  s.placementConditions.clear();
  s.globalConditions.clear();
  s = State{};
  lastShownPlacementId.clear();
  for (auto* callback : {&OnBannerLoaded, &OnBannerFailed, &OnBannerClicked, &OnInterstitialLoaded,
                         &OnInterstitialDismissed, &OnInterstitialShown, &OnInterstitialClicked,
                         &OnRewardedLoaded, &OnRewardedClosed, &OnRewardedShown, &OnRewardedClicked})
    callback->Clear();
  // These four pass arguments to their listeners and so have other types than the callbacks in the
  // loop.
  OnInterstitialFailed.Clear();
  OnRewardedFailed.Clear();
  OnRewardedFailedToPlay.Clear();
  OnRewardedReceivedReward.Clear();
}

void VAD_AutoInitialize::LoadConsoleScene() {
  auto config = VADConfiguration::Instance();
  // Without a configuration Initialize reports it.
  if (!config || config->autoInit) VAD::Initialize();
}

}  // namespace Tessel
