#include <gtest/gtest.h>

#include "persistence/DailyRecord.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "platform/fs/BackgroundWriter.h"
#include "support/TempDir.h"

namespace {

using Tessel::DailyRecord;

constexpr std::int64_t kDay = 20823;

TEST(DailyRecordTest, StreakAndBestFollowTheDaysPlayed) {
  struct Step {
    std::int64_t day;
    int score;
    int streak;
    std::int64_t lastPlayed;
  };
  // In order, on one record.
  const Step steps[] = {
      {kDay, 500, 1, kDay},          // the first day
      {kDay, 300, 1, kDay},          // again the same day: the best stays 500
      {kDay + 1, 800, 2, kDay + 1},  // the next day
      {kDay, 900, 2, kDay + 1},      // the clock set back a day: no gain, nothing moves back
      {kDay - 5, 100, 2, kDay + 1},  // further back still
      {kDay + 2, 50, 3, kDay + 2},
      {kDay + 5, 70, 1, kDay + 5},  // days missed (or the clock set forward): a new streak
      {kDay + 6, 90, 2, kDay + 6},
  };
  DailyRecord record;
  for (const Step& s : steps) {
    record.RecordResult(s.day, s.score);
    EXPECT_EQ(record.streak, s.streak) << s.day;
    EXPECT_EQ(record.lastPlayedDay, s.lastPlayed) << s.day;
  }
  EXPECT_EQ(record.BestOf(kDay), 900);
  EXPECT_EQ(record.BestOf(kDay + 1), 800);
  EXPECT_EQ(record.BestOf(kDay + 3), 0);

  // What the menu shows on a day.
  EXPECT_EQ(record.StreakOn(kDay + 6), 2);
  EXPECT_EQ(record.StreakOn(kDay + 7), 2) << "today not yet played";
  EXPECT_EQ(record.StreakOn(kDay + 8), 0) << "a whole day missed";
  EXPECT_EQ(record.StreakOn(kDay + 1), 2) << "a clock behind the last day played";
}

TEST(DailyRecordTest, KeepsTheLatestBestsOnly) {
  DailyRecord record;
  for (std::int64_t d = 0; d < 70; ++d) record.RecordResult(kDay + d, static_cast<int>(d));
  ASSERT_EQ(record.bests.size(), DailyRecord::kMaxBests);
  EXPECT_EQ(record.bests.front().day, kDay + 10);
  EXPECT_EQ(record.streak, 70);
}

TEST(DailyRecordTest, SurvivesAReloadAndABrokenFileKeepsTheRest) {
  TestSupport::TempDir dir;
  auto open = [&] {
    auto system = std::make_shared<Tessel::DataSystem>(dir.Path());
    system->SetDataSerializer(std::make_shared<Tessel::JsonDataSerializer>());
    system->Load();
    return system;
  };
  {
    auto system = open();
    DailyRecord* record = system->Get<DailyRecord>();
    record->RecordResult(kDay, 4210);
    record->RecordResult(kDay + 1, 10);
    record->playingDay = kDay + 1;
    record->Save(true);
    Platform::BackgroundWriter::Shared().Flush();
  }
  {
    auto system = open();
    const DailyRecord* record = system->Get<DailyRecord>();
    EXPECT_EQ(record->BestOf(kDay), 4210);
    EXPECT_EQ(record->streak, 2);
    EXPECT_EQ(record->lastPlayedDay, kDay + 1);
    EXPECT_EQ(record->playingDay, kDay + 1);
  }

  DailyRecord read;
  read.ReadJson(Platform::Json::Value::parse(R"({"lastPlayedDay": -4, "streak": 9, "playingDay": "x",
      "bests": [{"day": 20823, "score": 5}, {"day": 20823, "score": 7}, {"day": -1, "score": 3},
                {"day": 20820, "score": -2}, {"day": 20821, "score": 1}]})"),
                "DailyRecord");
  EXPECT_EQ(read.lastPlayedDay, 0);
  EXPECT_EQ(read.streak, 0) << "a streak without its day means nothing";
  EXPECT_EQ(read.playingDay, 0);
  ASSERT_EQ(read.bests.size(), 2u);
  EXPECT_EQ(read.bests[0].day, 20821);
  EXPECT_EQ(read.BestOf(20823), 7);
}

}  // namespace
