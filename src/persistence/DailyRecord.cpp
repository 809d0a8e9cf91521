#include "persistence/DailyRecord.h"

#include <algorithm>
#include <limits>

#include "platform/log/Log.h"

namespace Tessel {

namespace {
// Past any date a clock can name (year 9999); a day beyond it comes from a broken file.
constexpr std::int64_t kMaxDay = 2932896;
}  // namespace

void DailyRecord::ReadJson(const Platform::Json::Value& json, std::string_view path) {
  Record::ReadJson(json, path);
  KeepInRange();
}

void DailyRecord::KeepInRange() {
  auto dayInRange = [](std::int64_t& day, const char* field) {
    if (day >= 0 && day <= kMaxDay) return;
    Platform::Log::Warning("DailyRecord: {} {} is out of range; forgotten", field, day);
    day = 0;
  };
  dayInRange(lastPlayedDay, "lastPlayedDay");
  dayInRange(playingDay, "playingDay");
  if (streak < 0 || (lastPlayedDay == 0 && streak != 0)) {
    Platform::Log::Warning("DailyRecord: streak {} does not fit its last day; set to 0", streak);
    streak = 0;
  }
  const auto bad = [](const DailyBest& b) { return b.day <= 0 || b.day > kMaxDay || b.score < 0; };
  if (std::any_of(bests.begin(), bests.end(), bad)) {
    Platform::Log::Warning("DailyRecord: bests with a day or score out of range dropped");
    bests.erase(std::remove_if(bests.begin(), bests.end(), bad), bests.end());
  }
  std::stable_sort(bests.begin(), bests.end(),
                   [](const DailyBest& a, const DailyBest& b) { return a.day < b.day; });
  // One entry a day, the higher score.
  std::vector<DailyBest> merged;
  for (const DailyBest& b : bests) {
    if (!merged.empty() && merged.back().day == b.day)
      merged.back().score = std::max(merged.back().score, b.score);
    else
      merged.push_back(b);
  }
  bests = std::move(merged);
  if (bests.size() > kMaxBests) bests.erase(bests.begin(), bests.end() - kMaxBests);
}

void DailyRecord::RecordResult(std::int64_t day, std::int32_t score) {
  if (day <= 0 || day > kMaxDay) return;
  score = std::max(score, 0);
  auto it = std::lower_bound(bests.begin(), bests.end(), day,
                             [](const DailyBest& b, std::int64_t d) { return b.day < d; });
  if (it != bests.end() && it->day == day)
    it->score = std::max(it->score, score);
  else
    bests.insert(it, DailyBest{day, score});
  if (bests.size() > kMaxBests) bests.erase(bests.begin(), bests.end() - kMaxBests);

  if (lastPlayedDay == 0 || day > lastPlayedDay + 1) {
    streak = 1;
    lastPlayedDay = day;
  } else if (day == lastPlayedDay + 1) {
    if (streak < std::numeric_limits<std::int32_t>::max()) ++streak;
    lastPlayedDay = day;
  }
  // The same day, or one before the last played: nothing more to count.
}

std::int32_t DailyRecord::BestOf(std::int64_t day) const {
  for (const DailyBest& b : bests)
    if (b.day == day) return b.score;
  return 0;
}

std::int32_t DailyRecord::StreakOn(std::int64_t today) const {
  if (lastPlayedDay == 0) return 0;
  // A clock behind the last day played has not missed a day.
  return today <= lastPlayedDay + 1 ? streak : 0;
}

}  // namespace Tessel
