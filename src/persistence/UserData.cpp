#include "persistence/UserData.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace Tessel {

UserData::UserData()
    : firstLaunchTime(Platform::Clock::UtcSeconds()),
      powerupQuantities{{PowerupType::ChangeColor, 3},
                        {PowerupType::Shuffle, 3},
                        {PowerupType::Rocket, 3},
                        {PowerupType::Bomb, 3}},
      powerupUnlocked{{PowerupType::ChangeColor, false},
                      {PowerupType::Shuffle, false},
                      {PowerupType::Rocket, false},
                      {PowerupType::Bomb, false}} {}

void UserData::ReadJson(const Platform::Json::Value& json, std::string_view path) {
  Record<UserData>::ReadJson(json, path);
  KeepInRange();
}

void UserData::KeepInRange() {
  const auto clamp = [](std::string_view field, auto& value, auto low, auto high) {
    using T = std::remove_reference_t<decltype(value)>;
    const T kept = std::clamp<T>(value, static_cast<T>(low), static_cast<T>(high));
    if (kept == value) return;
    Platform::Log::Warning("{}: {} {} is out of range; it is read as {}", kFullName, field, value, kept);
    value = kept;
  };
  constexpr auto kTop = std::numeric_limits<std::int32_t>::max();
  clamp("coin", coin, 0, kTop);
  clamp("highscore", highscore, 0, kTop);
  clamp("totalPlayedStage", totalPlayedStage, 0, kTop);
  clamp("currentRandomStep", currentRandomStep, 0, kMaxRandomStep);
  clamp("lastReceivedRewardStage", lastReceivedRewardStage, 0, kTop);
  clamp("maxStage", maxStage, 0, kTop);
  for (auto& [type, quantity] : powerupQuantities)
    clamp(fmt::format("powerupQuantities.{}", Platform::Json::NameOf(type).value_or("?")), quantity, 0, kTop);

  const auto negative = std::erase_if(
      matchRecords, [](const MatchRecord& record) { return record.stage < 0 || record.score < 0; });
  if (negative > 0)
    Platform::Log::Warning("{}: {} of matchRecords with a negative stage or score are dropped", kFullName,
                           negative);
  if (matchRecords.size() > kMaxMatchRecords) {
    const std::size_t stored = matchRecords.size();
    std::stable_sort(matchRecords.begin(), matchRecords.end(),
                     [](const MatchRecord& a, const MatchRecord& b) { return a.score > b.score; });
    // The match in progress keeps its entry, in the last place kept.
    const auto last = matchRecords.begin() + static_cast<std::ptrdiff_t>(kMaxMatchRecords - 1);
    const auto playing = std::find_if(matchRecords.begin(), matchRecords.end(),
                                      [](const MatchRecord& record) { return record.isPlaying; });
    if (playing != matchRecords.end() && playing > last) std::rotate(last, playing, std::next(playing));
    matchRecords.resize(kMaxMatchRecords);
    Platform::Log::Warning("{}: matchRecords holds {} entries; the {} best are kept", kFullName, stored,
                           kMaxMatchRecords);
  }
}

// The pointer aims into matchRecords, so adding or removing records can leave it dangling.
MatchRecord* UserData::PlayingMatchRecord() {
  for (auto& record : matchRecords)
    if (record.isPlaying) return &record;
  return nullptr;
}

const MatchRecord* UserData::PlayingMatchRecord() const {
  return const_cast<UserData*>(this)->PlayingMatchRecord();
}

}  // namespace Tessel
