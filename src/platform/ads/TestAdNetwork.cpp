#include "platform/ads/TestAdNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "platform/ads/AdOverlays.h"
#include "platform/engine/Engine.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/json/ConfigReader.h"
#include "platform/log/Log.h"
#include "platform/random/RandomStreams.h"

namespace Platform::Ads {

namespace {

// Time comparisons on sums of frame steps.
constexpr double kEpsilon = 1e-6;

// Parsing, naming and the list for messages all read this one table; its order is the order of
// that list.
constexpr std::array<std::pair<BannerPosition, std::string_view>, 9> kPositionNames{{
    {BannerPosition::TopLeft, "TopLeft"},
    {BannerPosition::TopCenter, "TopCenter"},
    {BannerPosition::TopRight, "TopRight"},
    {BannerPosition::Centered, "Centered"},
    {BannerPosition::CenterLeft, "CenterLeft"},
    {BannerPosition::CenterRight, "CenterRight"},
    {BannerPosition::BottomLeft, "BottomLeft"},
    {BannerPosition::BottomCenter, "BottomCenter"},
    {BannerPosition::BottomRight, "BottomRight"},
}};

std::string_view FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "ad";
}

using Json::Value;

// The code after a FailField call uses the value as if it were valid, so it counts on that call
// not returning.
struct Reader : Json::SettingsReader {
  using SettingsReader::SettingsReader;

  void ReadNumber(const Value& object, const char* key, double& out, double min, double max,
                  const std::string& field) const {
    auto it = object.find(key);
    // An absent key leaves the caller's default in place.
    if (it == object.end()) return;
    const std::string expected = std::isinf(max) ? fmt::format("a number of at least {}", min)
                                                 : fmt::format("a number from {} to {}", min, max);
    if (!it->is_number()) FailField(field, expected);
    const double value = it->get<double>();
    // NaN fails neither range comparison and infinity passes an unlimited maximum, so finiteness
    // needs its own test.
    if (!std::isfinite(value) || value < min || value > max) FailField(field, expected);
    out = value;
  }

  void ReadFormat(const Value& root, const char* key, TestAdFormatSettings& out) const {
    auto it = root.find(key);
    if (it == root.end()) return;
    if (!it->is_object()) FailField(key, "an object with fillRate and loadLatency");
    const double inf = INFINITY;
    // The nested name, such as "banner.fillRate", lets the error point at the exact setting.
    ReadNumber(*it, "fillRate", out.fillRate, 0, 1, std::string(key) + ".fillRate");
    ReadNumber(*it, "loadLatency", out.loadLatency, 0, inf, std::string(key) + ".loadLatency");
  }
};

}  // namespace

std::optional<BannerPosition> ParseBannerPosition(std::string_view name) {
  for (const auto& [position, text] : kPositionNames)
    if (text == name) return position;
  return std::nullopt;
}

std::string_view BannerPositionName(BannerPosition position) {
  for (const auto& [p, text] : kPositionNames)
    if (p == position) return text;
  return "BottomCenter";
}

std::string BannerPositionNames() {
  std::string out;
  for (const auto& entry : kPositionNames) {
    if (!out.empty()) out += ", ";
    out += entry.second;
  }
  return out;
}

std::string AdError::Description() const { return fmt::format("{} (code {})", message, code); }

TestAdNetworkSettings TestAdNetworkSettings::Parse(std::string_view text, const std::string& fileName) {
  const Reader r(fileName);
  const Value root = r.Root(text);
  // Starts from the built-in values, so a file may name just the settings it changes.
  TestAdNetworkSettings s;
  const double inf = INFINITY;
  r.ReadNumber(root, "initializationLatency", s.initializationLatency, 0, inf, "initializationLatency");
  r.ReadFormat(root, "banner", s.banner);
  r.ReadNumber(root, "bannerRefreshInterval", s.bannerRefreshInterval, 0, inf, "bannerRefreshInterval");
  r.ReadFormat(root, "interstitial", s.interstitial);
  r.ReadFormat(root, "rewarded", s.rewarded);
  if (auto it = root.find("rewardLabel"); it != root.end()) {
    if (!it->is_string()) r.FailField("rewardLabel", "a text");
    s.rewardLabel = it->get<std::string>();
  }
  if (auto it = root.find("rewardAmount"); it != root.end()) {
    const auto amount = Json::WholeNumber(*it, 0, 1'000'000);
    if (!amount) r.FailField("rewardAmount", "a whole number from 0 to 1000000");
    s.rewardAmount = *amount;
  }
  return s;
}

TestAdNetworkSettings TestAdNetworkSettings::Load(const std::filesystem::path& file) {
  const auto text = Json::SettingsReader::ReadFile(file, 64 * 1024);
  // No text from the file means the built-in settings; text that is present but invalid is an
  // error for the caller.
  return text ? Parse(*text, file.string()) : TestAdNetworkSettings{};
}

std::filesystem::path TestAdNetworkSettings::DefaultFile() { return AssetsFolder() / kAssetPath; }

TestAdNetwork::TestAdNetwork(TestAdNetworkSettings settings, std::shared_ptr<IRandom> random)
    : _settings(std::move(settings)), _random(std::move(random)) {
  if (!_random) throw std::logic_error("Test ad network random can not be null");
}

// Deleting the view through its unique_ptr needs the complete AdOverlayView type, which is
// included here.
TestAdNetwork::~TestAdNetwork() = default;

void TestAdNetwork::Trace(const std::string& line) const {
  Log::Write(_verbose ? LogLevel::Info : LogLevel::Debug, "[TestAdNetwork] " + line);
}

void TestAdNetwork::Schedule(double delay, std::function<void()> fire) {
  // The sequence number keeps entries with equal due times in request order; a negative delay
  // counts as zero.
  _scheduled.push_back({_time + std::max(0.0, delay), _nextSeq++, std::move(fire)});
}

void TestAdNetwork::SetSdkKey(const std::string& key) {
  _sdkKey = key;
  // Never the key itself: it is a credential.
  Trace(key.empty() ? "SDK key cleared" : "SDK key set");
}

void TestAdNetwork::InitializeSdk() {
  // A repeated call, during or after initialisation, does nothing and raises no second event.
  if (_initialized || _initializing) return;
  if (_sdkKey.empty()) {
    Log::Error("[TestAdNetwork] Can not initialise: no SDK key is set");
    return;
  }
  _initializing = true;
  Trace("Initialising");
  Schedule(_settings.initializationLatency, [this] {
    // The flags change before the event, so a listener can start loading ads straight away.
    _initializing = false;
    _initialized = true;
    Trace("Initialised");
    OnSdkInitialized.Invoke();
  });
}

void TestAdNetwork::SetHasUserConsent(bool consent) {
  _consent = consent;
  Trace(fmt::format("User consent = {}", consent));
}

void TestAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  // Counted before the checks, so ignored requests show up in RequestCount too.
  ++_requests[AdFormat::Banner];
  if (!_initialized) {
    Log::Warning("[TestAdNetwork] CreateBanner before initialisation is ignored");
    return;
  }
  // The same unit is only moved: its loaded ad and shown state are kept and no new load starts.
  if (_banner && _banner->adUnitId == adUnitId) {
    _banner->position = position;
    SyncView();
    return;
  }
  // Another unit replaces the single banner and its state starts afresh. This has to come before
  // RequestLoad, which sets the loading flag on the current banner.
  _banner = Banner{adUnitId, position};
  Trace(fmt::format("Banner {} created at {}", adUnitId, BannerPositionName(position)));
  RequestLoad(AdFormat::Banner, adUnitId);
  SyncView();
}

void TestAdNetwork::ShowBanner(const std::string& adUnitId) {
  if (!_banner || _banner->adUnitId != adUnitId) {
    Log::Warning("[TestAdNetwork] ShowBanner: no banner {} was created", adUnitId);
    return;
  }
  _banner->shown = true;
  SyncView();
}

void TestAdNetwork::HideBanner(const std::string& adUnitId) {
  if (!_banner || _banner->adUnitId != adUnitId) return;
  _banner->shown = false;
  SyncView();
}

void TestAdNetwork::BannerRefresh() {
  // The timer acts on whichever banner exists when it fires. One that is already loading is
  // skipped, since its delivery sets the next refresh.
  if (!_banner || _banner->loading) return;
  RequestLoad(AdFormat::Banner, _banner->adUnitId);
}

void TestAdNetwork::LoadInterstitial(const std::string& adUnitId) {
  ++_requests[AdFormat::Interstitial];
  RequestLoad(AdFormat::Interstitial, adUnitId);
}

void TestAdNetwork::LoadRewardedAd(const std::string& adUnitId) {
  ++_requests[AdFormat::Rewarded];
  RequestLoad(AdFormat::Rewarded, adUnitId);
}

void TestAdNetwork::RequestLoad(AdFormat format, const std::string& adUnitId) {
  if (!_initialized) {
    Log::Warning("[TestAdNetwork] A {} load before initialisation is ignored", FormatName(format));
    return;
  }
  if (adUnitId.empty()) {
    Log::Warning("[TestAdNetwork] A {} load without an ad unit id is ignored", FormatName(format));
    return;
  }
  Unit& unit = _units[{format, adUnitId}];
  // One load per format and unit at a time: a second request is dropped and the callback of the
  // first serves for both.
  if (unit.pending > 0) {
    Trace(fmt::format("{} {} is already loading", FormatName(format), adUnitId));
    return;
  }
  ++unit.pending;
  if (format == AdFormat::Banner && _banner && _banner->adUnitId == adUnitId) _banner->loading = true;
  Trace(fmt::format("Loading {} {}", FormatName(format), adUnitId));
  if (!_scripted) {
    Answer(format, adUnitId, DrawOutcome(format));
    return;
  }
  auto& queued = _loadScript[format];
  if (queued.empty()) {
    // In scripted mode with no outcome queued, the load stays pending until QueueLoad supplies
    // one.
    _waiting[format].push_back(adUnitId);
    return;
  }
  LoadOutcome outcome = std::move(queued.front());
  queued.pop_front();
  Answer(format, adUnitId, outcome);
}

LoadOutcome TestAdNetwork::DrawOutcome(AdFormat format) const {
  const TestAdFormatSettings& s = format == AdFormat::Banner         ? _settings.banner
                                  : format == AdFormat::Interstitial ? _settings.interstitial
                                                                     : _settings.rewarded;
  const auto latency = static_cast<float>(s.loadLatency);
  if (_random->Value() < s.fillRate) return LoadOutcome::Fill(latency);
  return LoadOutcome::Fail(204, "No fill", latency);
}

void TestAdNetwork::Answer(AdFormat format, const std::string& adUnitId, const LoadOutcome& outcome) {
  // Id and outcome are captured by value because the caller's references are gone by the time this
  // fires.
  Schedule(outcome.latency, [this, format, adUnitId, outcome] { Deliver(format, adUnitId, outcome); });
}

void TestAdNetwork::Deliver(AdFormat format, const std::string& adUnitId, const LoadOutcome& outcome) {
  Unit& unit = _units[{format, adUnitId}];
  // Unit state is settled before any event goes out, so a listener can show the ad or request
  // another load from inside its callback. A failed load does not take away an ad that was already
  // ready.
  unit.pending = std::max(0, unit.pending - 1);
  if (outcome.fill) unit.ready = true;
  Trace(fmt::format("{} {} {}", FormatName(format), adUnitId, outcome.fill ? "filled" : "failed"));
  switch (format) {
    case AdFormat::Banner:
      if (_banner && _banner->adUnitId == adUnitId) {
        _banner->loading = false;
        // A failed refresh keeps the ad already on show.
        if (outcome.fill) _banner->hasAd = true;
        // The next refresh is timed from this delivery, after failures as well as fills; an
        // interval of 0 turns refreshing off.
        if (_settings.bannerRefreshInterval > 0)
          Schedule(_settings.bannerRefreshInterval, [this] { BannerRefresh(); });
      }
      SyncView();
      if (outcome.fill)
        OnBannerLoaded.Invoke(adUnitId);
      else
        OnBannerLoadFailed.Invoke(adUnitId, outcome.error);
      break;
    case AdFormat::Interstitial:
      if (outcome.fill)
        OnInterstitialLoaded.Invoke(adUnitId);
      else
        OnInterstitialLoadFailed.Invoke(adUnitId, outcome.error);
      break;
    case AdFormat::Rewarded:
      if (outcome.fill)
        OnRewardedAdLoaded.Invoke(adUnitId);
      else
        OnRewardedAdLoadFailed.Invoke(adUnitId, outcome.error);
      break;
  }
}

bool TestAdNetwork::Ready(AdFormat format, const std::string& adUnitId) const {
  if (!_initialized) return false;
  // Uses find, so asking about an unknown unit does not create an entry for it.
  auto it = _units.find({format, adUnitId});
  return it != _units.end() && it->second.ready;
}

bool TestAdNetwork::IsInterstitialReady(const std::string& adUnitId) const {
  return Ready(AdFormat::Interstitial, adUnitId);
}

bool TestAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const {
  return Ready(AdFormat::Rewarded, adUnitId);
}

void TestAdNetwork::ShowInterstitial(const std::string& adUnitId) {
  ShowFullScreen(AdFormat::Interstitial, adUnitId);
}

void TestAdNetwork::ShowRewardedAd(const std::string& adUnitId) {
  ShowFullScreen(AdFormat::Rewarded, adUnitId);
}

void TestAdNetwork::ShowFullScreen(AdFormat format, const std::string& adUnitId) {
  // Refused shows are counted as well.
  ++_shows[format];
  auto refuse = [&](int code, const std::string& why) {
    Log::Warning("[TestAdNetwork] Can not show {} {}: {}", FormatName(format), adUnitId, why);
    // Only rewarded ads have a display-failure event in the SDK interface, so a refused
    // interstitial leaves just the log line.
    if (format == AdFormat::Rewarded)
      Schedule(0, [this, adUnitId, code, why] {
        OnRewardedAdDisplayFailed.Invoke(adUnitId, {code, why, why});
      });
  };
  if (_showing) return refuse(-23, "Another ad is already showing");
  if (!Ready(format, adUnitId)) return refuse(-24, "No ad is ready");

  ShowOutcome outcome;
  if (_scripted) {
    auto& queued = _showScript[format];
    if (!queued.empty()) {
      outcome = queued.front();
      queued.pop_front();
    }
  }
  // Only Watch puts an ad on screen and lets time run; the other kinds play out their events
  // without an overlay.
  if (outcome.kind != ShowOutcome::Kind::Watch) return PlayScripted(format, adUnitId, outcome);

  // A loaded ad is good for one show; the next needs a new load.
  _units[{format, adUnitId}].ready = false;
  _showing = FullScreen{format, adUnitId, _time, false};
  Trace(fmt::format("Showing {} {}", FormatName(format), adUnitId));
  // Scheduled ahead of the possible tap below, so with equal due times the displayed event still
  // arrives before the click.
  Schedule(0, [this, format, adUnitId] {
    if (format == AdFormat::Interstitial)
      OnInterstitialDisplayed.Invoke(adUnitId);
    else
      OnRewardedAdDisplayed.Invoke(adUnitId);
  });
  if (outcome.click) TapAd();
  SyncView();
}

// Plays a whole show in one scheduled callback. _showing is never set, so close taps, countdown
// and the close delay play no part.
void TestAdNetwork::PlayScripted(AdFormat format, const std::string& adUnitId, const ShowOutcome& outcome) {
  const bool interstitial = format == AdFormat::Interstitial;
  if (outcome.kind == ShowOutcome::Kind::FailToDisplay) {
    // A failed interstitial raises no event and its unit stays ready, whereas a failed rewarded ad
    // is used up and reported.
    if (interstitial) {
      Log::Warning("[TestAdNetwork] Interstitial {} failed to display", adUnitId);
      return;
    }
    _units[{format, adUnitId}].ready = false;
    Schedule(0, [this, adUnitId] {
      OnRewardedAdDisplayFailed.Invoke(adUnitId,
                                       {-4205, "Ad failed to display", "The scripted ad failed to display"});
    });
    return;
  }
  _units[{format, adUnitId}].ready = false;
  // Only a rewarded ad scripted as Complete pays; other outcomes go from displayed to hidden
  // without a reward.
  const bool paid = !interstitial && outcome.kind == ShowOutcome::Kind::Complete;
  const AdReward reward{_settings.rewardLabel, _settings.rewardAmount};
  Schedule(0, [this, interstitial, adUnitId, click = outcome.click, paid, reward] {
    if (interstitial) {
      OnInterstitialDisplayed.Invoke(adUnitId);
      if (click) OnInterstitialClicked.Invoke(adUnitId);
      OnInterstitialHidden.Invoke(adUnitId);
      return;
    }
    OnRewardedAdDisplayed.Invoke(adUnitId);
    if (click) OnRewardedAdClicked.Invoke(adUnitId);
    // The reward comes before the hidden event, the same order as in a show watched to the end.
    if (paid) OnRewardedAdReceivedReward.Invoke(adUnitId, reward);
    OnRewardedAdHidden.Invoke(adUnitId);
  });
}

void TestAdNetwork::PayReward() {
  // Marked before the event so the reward is paid once. The id is copied because a listener may
  // close the ad, which clears _showing.
  _showing->rewardPaid = true;
  const std::string adUnitId = _showing->adUnitId;
  Trace(fmt::format("Rewarded {} watched to the end", adUnitId));
  OnRewardedAdReceivedReward.Invoke(adUnitId, AdReward{_settings.rewardLabel, _settings.rewardAmount});
}

bool TestAdNetwork::TapClose() {
  if (!_showing || !IsCloseOffered()) return false;
  // Copied because _showing is cleared at once, while the hidden event waits for an update.
  // Another ad may therefore be shown before that event arrives.
  const FullScreen closed = *_showing;
  _showing.reset();
  Trace(fmt::format("{} {} closed", FormatName(closed.format), closed.adUnitId));
  Schedule(0, [this, closed] {
    if (closed.format == AdFormat::Interstitial)
      OnInterstitialHidden.Invoke(closed.adUnitId);
    else
      OnRewardedAdHidden.Invoke(closed.adUnitId);
  });
  SyncView();
  return true;
}

bool TestAdNetwork::TapAd() {
  if (!_showing) return false;
  const FullScreen shown = *_showing;
  Schedule(0, [this, shown] {
    if (shown.format == AdFormat::Interstitial)
      OnInterstitialClicked.Invoke(shown.adUnitId);
    else
      OnRewardedAdClicked.Invoke(shown.adUnitId);
  });
  return true;
}

bool TestAdNetwork::TapBanner() {
  if (!IsBannerVisible()) return false;
  Schedule(0, [this, id = _banner->adUnitId] { OnBannerClicked.Invoke(id); });
  return true;
}

void TestAdNetwork::Update(float unscaledDeltaTime) {
  // A zero, negative or non-finite step leaves the clock alone, but work already due is still
  // delivered.
  if (std::isfinite(unscaledDeltaTime) && unscaledDeltaTime > 0) _time += unscaledDeltaTime;
  // Work scheduled while delivering waits for the next update, so zero delays cannot loop.
  const std::uint64_t limit = _nextSeq;
  for (;;) {
    auto due = _scheduled.end();
    for (auto it = _scheduled.begin(); it != _scheduled.end(); ++it) {
      if (it->seq >= limit || it->due > _time + kEpsilon) continue;
      // Picks the earliest due entry, and on a tie the lower sequence number: of two entries due
      // at 1.0 with numbers 5 and 3, number 3 goes first. The search starts over after each
      // delivery because a callback may add entries and invalidate iterators.
      if (due == _scheduled.end() || it->due < due->due || (it->due == due->due && it->seq < due->seq))
        due = it;
    }
    if (due == _scheduled.end()) break;
    // Taken out and erased before the call, so the callback is free to change the schedule.
    auto fire = std::move(due->fire);
    _scheduled.erase(due);
    fire();
  }
  // Checked after the deliveries, so even one very long frame reports the ad as displayed before
  // paying its reward.
  if (_showing && _showing->format == AdFormat::Rewarded && !_showing->rewardPaid &&
      _time - _showing->start + kEpsilon >= kRewardedDuration)
    PayReward();
  // Runs every frame to keep the countdown and close button current and to redraw after an engine
  // change.
  SyncView();
}

void TestAdNetwork::QueueLoad(AdFormat format, LoadOutcome outcome) {
  auto& waiting = _waiting[format];
  if (waiting.empty()) {
    _loadScript[format].push_back(std::move(outcome));
    return;
  }
  // The oldest waiting load gets the outcome, and its latency counts from now rather than from the
  // request.
  const std::string adUnitId = waiting.front();
  waiting.pop_front();
  Answer(format, adUnitId, outcome);
}

void TestAdNetwork::QueueShow(AdFormat format, ShowOutcome outcome) {
  _showScript[format].push_back(outcome);
}

void TestAdNetwork::SetDataProcessingOptions(const std::vector<std::string>& options) {
  // Counts failed calls too. All options are checked before storing, so an unknown one leaves the
  // previous list intact.
  ++_dataProcessingCalls;
  if (_failDataProcessing) throw std::runtime_error("The mediated network's SDK is not available");
  for (const auto& option : options)
    if (option != "LDU") throw std::invalid_argument("Unknown data-processing option: " + option);
  _dataProcessingOptions = options;
  Trace(fmt::format("Data-processing options: {}", options.size()));
}

int TestAdNetwork::RequestCount(AdFormat format) const {
  auto it = _requests.find(format);
  return it == _requests.end() ? 0 : it->second;
}

int TestAdNetwork::PendingLoadCount(AdFormat format) const {
  int count = 0;
  for (const auto& [key, unit] : _units)
    if (key.first == format) count += unit.pending;
  return count;
}

int TestAdNetwork::ShowCount(AdFormat format) const {
  auto it = _shows.find(format);
  return it == _shows.end() ? 0 : it->second;
}

bool TestAdNetwork::IsBannerVisible() const { return _banner && _banner->shown && _banner->hasAd; }

std::optional<BannerPosition> TestAdNetwork::BannerPositionOf() const {
  if (!_banner) return std::nullopt;
  return _banner->position;
}

std::optional<AdFormat> TestAdNetwork::ShowingFormat() const {
  if (!_showing) return std::nullopt;
  return _showing->format;
}

bool TestAdNetwork::IsCloseOffered() const {
  if (!_showing) return false;
  // A rewarded ad can be closed at any time, giving up the reward if it is not yet paid; an
  // interstitial first has to run for its delay.
  if (_showing->format == AdFormat::Rewarded) return true;
  return _time - _showing->start + kEpsilon >= kInterstitialCloseDelay;
}

int TestAdNetwork::RewardCountdown() const {
  if (!_showing || _showing->format != AdFormat::Rewarded || _showing->rewardPaid) return 0;
  const double left = kRewardedDuration - (_time - _showing->start);
  // Rounds up to whole seconds: 2.2 left shows 3. Subtracting kEpsilon stops a sum of frame steps
  // that leaves 3.0000001 from showing 4.
  return std::max(0, static_cast<int>(std::ceil(left - kEpsilon)));
}

bool TestAdNetwork::IsRewardEarned() const { return _showing && _showing->rewardPaid; }

void TestAdNetwork::SyncView() {
  if (!_view) {
    // Without an engine the network keeps working undrawn, and the view is made by the first sync
    // that finds one.
    if (!Engine::Engine::Current()) return;
    _view = std::make_unique<AdOverlayView>(
        AdOverlayView::Taps{[this] { TapClose(); }, [this] { TapAd(); }, [this] { TapBanner(); }});
  }
  OverlayState state;
  state.bannerVisible = IsBannerVisible();
  if (_banner) state.bannerPosition = _banner->position;
  state.fullScreen = ShowingFormat();
  state.closeOffered = IsCloseOffered();
  state.countdown = RewardCountdown();
  state.rewardEarned = IsRewardEarned();
  _view->Sync(state);
}

// The process-wide SDK.
namespace {

struct Installed {
  std::shared_ptr<IAdMediationSdk> sdk;
  std::shared_ptr<IMediatedNetwork> network;
};

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
Installed& Slot() {
  static Installed installed;
  return installed;
}

Installed& Current() {
  Installed& installed = Slot();
  // Nothing installed (a run that never named a network): one on a stream of its own.
  if (!installed.sdk)
    TestAdNetwork::InstallShipped(std::make_shared<SeededRandom>(RandomStreams::FreshSeed()));
  return installed;
}

}  // namespace

void TestAdNetwork::InstallShipped(std::shared_ptr<IRandom> random) {
  TestAdNetworkSettings settings;
  const auto file = TestAdNetworkSettings::DefaultFile();
  try {
    settings = TestAdNetworkSettings::Load(file);
  } catch (const std::exception& e) {
    Log::Error("{}; the test ad network uses its built-in settings", e.what());
  }
  auto network = std::make_shared<TestAdNetwork>(std::move(settings), std::move(random));
  AdMediation::Set(network, network);
}

// The reference stays good only while this SDK is installed; Set and Reset drop the slot's
// ownership.
IAdMediationSdk& AdMediation::Sdk() { return *Current().sdk; }
IMediatedNetwork& AdMediation::MediatedNetwork() { return *Current().network; }

void AdMediation::Set(std::shared_ptr<IAdMediationSdk> sdk, std::shared_ptr<IMediatedNetwork> network) {
  // Both are required, because Current tests only sdk and would hand out a null network unnoticed.
  if (!sdk || !network) throw std::logic_error("Ad mediation SDK can not be null");
  Slot() = {std::move(sdk), std::move(network)};
}

void AdMediation::Reset() { Slot() = {}; }

}  // namespace Platform::Ads
