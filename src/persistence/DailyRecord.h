#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "persistence/Data.h"

namespace Tessel {

// The best score of one daily board.
struct DailyBest {
  // Days since 1970-01-01 UTC.
  std::int64_t day = 0;
  std::int32_t score = 0;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("day", self.day);
    v("score", self.score);
  }
};

// The daily boards played: each day's best and the run of consecutive days. A file of its own in the
// shared folder, so the player record keeps its keys. Days count from 1970-01-01 UTC; 0 is "none".
class DailyRecord final : public Record<DailyRecord> {
 public:
  static constexpr std::string_view kFullName = "Tessel.DailyRecord";
  // The bests of the latest days kept; older ones are dropped.
  static constexpr std::size_t kMaxBests = 60;

  // The last day a daily board was finished; a later finish extends or restarts the streak from it.
  std::int64_t lastPlayedDay = 0;
  // Consecutive days finished, up to lastPlayedDay.
  std::int32_t streak = 0;
  // Oldest first.
  std::vector<DailyBest> bests;
  // The day of the unfinished board in the daily's saved match, or 0.
  std::int64_t playingDay = 0;

  Tessel::DataType DataType() const override { return Tessel::DataType::SeparatedShared; }

  void ReadJson(const Platform::Json::Value& json, std::string_view path) override;

  // A board of `day` was finished with `score`. Its day's best keeps the higher score. The streak
  // grows only on the day after the last one played; a day before it (a clock set back) changes
  // neither the streak nor the last day.
  void RecordResult(std::int64_t day, std::int32_t score);
  // The day's best, or 0 when it was not finished.
  std::int32_t BestOf(std::int64_t day) const;
  // The streak as it stands on `today`: gone once a whole day was missed.
  std::int32_t StreakOn(std::int64_t today) const;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("lastPlayedDay", self.lastPlayedDay);
    v("streak", self.streak);
    v("bests", self.bests);
    v("playingDay", self.playingDay);
  }

 private:
  void KeepInRange();
};

}  // namespace Tessel
