#include "persistence/RateData.h"

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace Tessel {

using Platform::Log;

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
  const std::int64_t elapsed = now - lastShowTime;
  if (elapsed >= static_cast<std::int64_t>(config.minTimeToShow)) {
    Log::Info("[Rate] Success!");
    return true;
  }
  Log::Info("[Rate] Failed: currentTime [{}] - lastShowTime [{}] = [{}] < minTimeToShow [{}]", now,
            lastShowTime, elapsed, config.minTimeToShow);
  return false;
}

}  // namespace Tessel
