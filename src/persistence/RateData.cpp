/*
 * Runs the stored player state through the config's gates in a fixed order: enabled, status, stage
 * reached, then time since the last show. The first gate that fails is logged and ends the check,
 * and the record itself is never changed here.
 */
#include "persistence/RateData.h"

#include <limits>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace Tessel {

using Platform::Log;

namespace {

// lastShowTime comes from a file: a value far in the past must not overflow the difference.
std::int64_t SecondsBetween(std::int64_t from, std::int64_t to) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The limit is moved to the other side because to - from could itself overflow: with from = -10,
  // a to above kMax - 10 saturates to kMax.
  if (from < 0 && to > kMax + from) return kMax;
  if (from > 0 && to < kMin + from) return kMin;
  return to - from;
}

}  // namespace

bool RateData::CanShowRate(const RateConfig& config) const {
  if (!config.enable) {
    Log::Info("[Rate] Failed: Not enabled");
    return false;
  }
  if (status == RateStatus::WaiveOnThisVersion || status == RateStatus::Rated) {
    Log::Info("[Rate] Failed: Status is {}", Platform::Json::NameOf(status).value_or("?"));
    return false;
  }
  if (playedState < config.minStage) {
    Log::Info("[Rate] Failed: playedState [{}] < config.minStage [{}]", playedState, config.minStage);
    return false;
  }
  const std::int64_t now = Platform::Clock::UtcSeconds();
  // The default lastShowTime of 0 makes this the whole time since 1970; a clock set back behind
  // the last show makes it negative.
  const std::int64_t elapsed = SecondsBetween(lastShowTime, now);
  if (elapsed >= static_cast<std::int64_t>(config.minTimeToShow)) {
    Log::Info("[Rate] Success!");
    return true;
  }
  Log::Info("[Rate] Failed: currentTime [{}] - lastShowTime [{}] = [{}] < minTimeToShow [{}]", now,
            lastShowTime, elapsed, config.minTimeToShow);
  return false;
}

}  // namespace Tessel
