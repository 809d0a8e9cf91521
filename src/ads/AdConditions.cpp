/*
 * Decides by clock and counters whether an interstitial may be shown now. Each condition takes its
 * start value in its constructor, most from the preference store, and IsQualified compares it with
 * the limits handed over by Init. Those limits are zero until then, so Init has to come before the
 * first question. Pacing, cap and hit count also listen to VAD::OnInterstitialDismissed for as
 * long as they live and write their new values back to the store.
 */
#include "ads/AdConditions.h"

#include <fmt/format.h>

#include "ads/VAD.h"
#include "core/Delegate.h"
#include "platform/prefs/PreferenceStore.h"

namespace Tessel {

namespace {

Platform::IPreferenceStore& Prefs() { return Platform::Preferences::Get(); }

}  // namespace

std::chrono::milliseconds DateTimeExt::TimeSinceEpoch() {
  return Platform::Clock::Get().UtcNow() - EpochTime();
}

std::int64_t DateTimeExt::TotalDays() {
  return std::chrono::duration_cast<std::chrono::days>(TimeSinceEpoch()).count();
}

std::int64_t DateTimeExt::TotalHours() {
  return std::chrono::duration_cast<std::chrono::hours>(TimeSinceEpoch()).count();
}

std::int64_t DateTimeExt::TotalMinutes() {
  return std::chrono::duration_cast<std::chrono::minutes>(TimeSinceEpoch()).count();
}

double DateTimeExt::TotalMinutesWithFraction() {
  // Keeps the part of a minute that TotalMinutes drops: 90 seconds give 1.5 here and 1 there.
  return std::chrono::duration<double, std::ratio<60>>(TimeSinceEpoch()).count();
}

// A stored -1 or a missing key means no start was recorded yet; the current hour is then stored
// once and later runs reuse it.
FTUECondition::FTUECondition() : _firstLoginTime(Prefs().GetInt(kKey, -1)) {
  if (_firstLoginTime == -1) {
    _firstLoginTime = DateTimeExt::TotalHours();
    Prefs().SetInt(kKey, _firstLoginTime);
  }
}

bool FTUECondition::IsQualified() {
  // Whole clock hours are compared: a first start at 10:59 counts as one hour old at 11:00.
  return DateTimeExt::TotalHours() - _firstLoginTime >= _config.ftuePreventInHours;
}

std::string FTUECondition::Info() const {
  return fmt::format("FTUECondition: firstLoginTime ({}), playTime ({}), preventInHours ({})",
                     _firstLoginTime, DateTimeExt::TotalHours() - _firstLoginTime,
                     _config.ftuePreventInHours);
}

SessionCondition::SessionCondition() : _startupTime(DateTimeExt::TotalMinutes()) {}

bool SessionCondition::IsQualified() {
  return DateTimeExt::TotalMinutes() - _startupTime >= _config.sessionPreventInMinutes;
}

std::string SessionCondition::Info() const {
  return fmt::format("SessionTimeCondition: playTime ({}), preventInMinutes ({})",
                     DateTimeExt::TotalMinutes() - _startupTime, _config.sessionPreventInMinutes);
}

// Without a stored dismissal the time is 0, the epoch, so pacing does not hold back the first ad.
PacingCondition::PacingCondition() : _lastShowTime(Prefs().GetInt(kKey, 0)) {
  VAD::OnInterstitialDismissed.Add(GameCore::Action::From<&PacingCondition::OnDismissed>(this));
}

PacingCondition::~PacingCondition() {
  // The event would otherwise call into a destroyed condition.
  VAD::OnInterstitialDismissed.Remove(GameCore::Action::From<&PacingCondition::OnDismissed>(this));
}

bool PacingCondition::IsQualified() {
  // The stored minute is whole while the current time has a fraction: with 100 stored and a limit
  // of 3, it qualifies as soon as the clock is past 103.0.
  return DateTimeExt::TotalMinutesWithFraction() - static_cast<double>(_lastShowTime) > _config.minutesPerAd;
}

std::string PacingCondition::Info() const {
  return fmt::format("PacingCondition: lastShowTime ({}), minutesPerAd ({})",
                     DateTimeExt::TotalMinutes() - _lastShowTime, _config.minutesPerAd);
}

void PacingCondition::OnDismissed() {
  _lastShowTime = DateTimeExt::TotalMinutes();
  Prefs().SetInt(kKey, _lastShowTime);
}

CappingCondition::CappingCondition()
    : _lastShowInterstitialDay(Prefs().GetInt(kDayKey, -1)), _totalAdsToday(Prefs().GetInt(kTotalKey, 0)) {
  const std::int64_t today = DateTimeExt::TotalDays();
  // A missing key reads as -1, which differs from today's number as well, so a first run also
  // starts from zero.
  if (today != _lastShowInterstitialDay) {
    _lastShowInterstitialDay = today;
    _totalAdsToday = 0;
    Prefs().SetInt(kDayKey, today);
    Prefs().SetInt(kTotalKey, 0);
  }
  VAD::OnInterstitialDismissed.Add(GameCore::Action::From<&CappingCondition::OnDismissed>(this));
}

CappingCondition::~CappingCondition() {
  VAD::OnInterstitialDismissed.Remove(GameCore::Action::From<&CappingCondition::OnDismissed>(this));
}

// With a cap of 2, the second dismissal makes this 2 < 2 and ends the day's ads; a cap of 0 allows
// none.
bool CappingCondition::IsQualified() { return _totalAdsToday < _config.maxAdsPerDay; }

std::string CappingCondition::Info() const {
  return fmt::format("CappingCondition: totalAdsToday ({}), maxAdsPerDay ({})", _totalAdsToday,
                     _config.maxAdsPerDay);
}

void CappingCondition::OnDismissed() {
  ++_totalAdsToday;
  Prefs().SetInt(kTotalKey, _totalAdsToday);
}

// The key is built from the member because the parameter has been moved from by then; this relies
// on _placementConfig, _key and _hitCount being declared in that order.
HitCountCondition::HitCountCondition(PlacementConfig placement)
    : _placementConfig(std::move(placement)),
      _key(kKeyPrefix + _placementConfig.id),
      _hitCount(Prefs().GetInt(_key, 0)) {
  VAD::OnInterstitialDismissed.Add(GameCore::Action::From<&HitCountCondition::OnDismissed>(this));
}

HitCountCondition::~HitCountCondition() {
  VAD::OnInterstitialDismissed.Remove(GameCore::Action::From<&HitCountCondition::OnDismissed>(this));
}

bool HitCountCondition::IsQualified() {
  ++_hitCount;
  Prefs().SetInt(_key, _hitCount);
  // With a hitCount of 3, hits one and two say no, the third says yes, and so do later ones until
  // OnDismissed resets the count.
  return _hitCount >= _placementConfig.hitCount;
}

std::string HitCountCondition::Info() const {
  return fmt::format("PlacementCondition: placementId ({}), count ({}), hitCount ({})", _placementConfig.id,
                     _hitCount, _placementConfig.hitCount);
}

void HitCountCondition::OnDismissed() {
  // Each placement's condition hears every dismissal, so only the one whose ad was shown may
  // reset.
  if (_placementConfig.id != VAD::lastShownPlacementId) return;
  _hitCount = 0;
  Prefs().SetInt(_key, _hitCount);
}

}  // namespace Tessel
