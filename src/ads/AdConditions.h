#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ads/InterstitialConfig.h"
#include "platform/clock/Clock.h"

namespace Tessel {

// Time since 1970-01-01 00:00 UTC on the injected clock; whole units truncate toward zero.
class DateTimeExt {
 public:
  static Platform::UtcTime EpochTime() { return Platform::UtcTime{}; }
  static std::chrono::milliseconds TimeSinceEpoch();
  static std::int64_t TotalDays();
  static std::int64_t TotalHours();
  static std::int64_t TotalMinutes();
  static double TotalMinutesWithFraction();
};

// One rule of the interstitial gating. Stored counters live in the preference store.
class ICondition {
 public:
  virtual ~ICondition() = default;
  void Init(const InterstitialConfig& config) { _config = config; }
  virtual bool IsQualified() = 0;
  // One log line.
  virtual std::string Info() const = 0;

 protected:
  InterstitialConfig _config;
};

// Not during the first hours after the very first start.
class FTUECondition final : public ICondition {
 public:
  static constexpr const char* kKey = "Ads_FirstLoginTime";
  FTUECondition();
  bool IsQualified() override;
  std::string Info() const override;

 private:
  std::int64_t _firstLoginTime;
};

// Not during the first minutes of this run.
class SessionCondition final : public ICondition {
 public:
  SessionCondition();
  bool IsQualified() override;
  std::string Info() const override;

 private:
  std::int64_t _startupTime;
};

// Not within minutesPerAd of the last dismissal.
class PacingCondition final : public ICondition {
 public:
  static constexpr const char* kKey = "Ads_LastShowTime";
  PacingCondition();
  ~PacingCondition() override;
  bool IsQualified() override;
  std::string Info() const override;

 private:
  void OnDismissed();
  std::int64_t _lastShowTime;
};

// At most maxAdsPerDay; the day is the one on which the run started.
class CappingCondition final : public ICondition {
 public:
  static constexpr const char* kDayKey = "Ads_LastShownDate";
  static constexpr const char* kTotalKey = "Ads_TotalAdsToday";
  CappingCondition();
  ~CappingCondition() override;
  bool IsQualified() override;
  std::string Info() const override;

 private:
  void OnDismissed();
  std::int64_t _lastShowInterstitialDay;
  std::int64_t _totalAdsToday;
};

// Every hit of the placement counts; it qualifies once the count reaches the placement's hitCount.
class HitCountCondition final : public ICondition {
 public:
  static constexpr const char* kKeyPrefix = "Ads_Placement_HitCount_";
  explicit HitCountCondition(PlacementConfig placement);
  ~HitCountCondition() override;
  // Counts the hit (and stores it) before it answers.
  bool IsQualified() override;
  std::string Info() const override;

 private:
  void OnDismissed();
  PlacementConfig _placementConfig;
  std::string _key;
  std::int64_t _hitCount;
};

}  // namespace Tessel
