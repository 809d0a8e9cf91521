/*
 * Checks MemCache against a fake clock, so lifespans run out by advancing time and not by waiting.
 * The cache and the current clock are shared by the whole process, so the fixture installs the
 * clock and empties the cache before a test and undoes both after it. The tests follow entries
 * from Set through Get, with or without removal, to expiry or Clear.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "persistence/MemCache.h"
#include "persistence/UserData.h"
#include "platform/clock/Clock.h"

using namespace Tessel;

class MemCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(1766476800)},
                                                  std::chrono::minutes(90));
    Platform::Clock::Set(clock);
    MemCache::Reset();
  }
  void TearDown() override {
    MemCache::Reset();
    Platform::Clock::Reset();
  }
  std::shared_ptr<Platform::FakeClock> clock;
};

TEST_F(MemCacheTest, HandsAMatchRecordToTheNextSceneOnce) {
  MemCache::Set("custom_game", std::make_shared<MatchRecord>(MatchRecord{4, 900, false}),
                MemCache::kInfinity);
  auto record = MemCache::Get<MatchRecord>("custom_game", true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->stage, 4);
  EXPECT_EQ(MemCache::Get<MatchRecord>("custom_game", true), nullptr);
}

TEST_F(MemCacheTest, SetIgnoresEmptyKeysAndNullDataAndReplaces) {
  MemCache::Set("", std::make_shared<int>(1), 10);
  MemCache::Set("k", std::shared_ptr<int>(), 10);
  EXPECT_EQ(MemCache::Count(), 0u);
  MemCache::Set("k", std::make_shared<int>(1), 10);
  MemCache::Set("k", std::make_shared<int>(2), 10);
  EXPECT_EQ(*MemCache::Get<int>("k", false), 2);
  EXPECT_EQ(*MemCache::Get<int>("k", false), 2);  // not removed
  EXPECT_EQ(MemCache::Count(), 1u);
}

TEST_F(MemCacheTest, LifespanZeroLastsTheCurrentSecond) {
  EXPECT_EQ(MemCache::TimeSinceEpoch(), 1766476800 + 90 * 60);  // local time
  MemCache::Set("k", std::make_shared<int>(1), 0);
  // The clock starts on a whole second and expiry counts whole seconds: 0.9 s is still second 0,
  // while 1.1 s is second 1, past a lifespan of 0.
  clock->Advance(0.9);
  EXPECT_NE(MemCache::Get<int>("k", false), nullptr);
  clock->Advance(0.2);
  EXPECT_EQ(MemCache::Get<int>("k", false), nullptr);
  EXPECT_EQ(MemCache::Count(), 0u);
}

TEST_F(MemCacheTest, HugeLifespanNeverExpires) {
  // Added to the current time, this lifespan would overflow 64 bits, and a wrapped sum would look
  // long expired.
  MemCache::Set("k", std::make_shared<int>(1), std::numeric_limits<std::int64_t>::max());
  clock->Advance(1e6);
  EXPECT_NE(MemCache::Get<int>("k", false), nullptr);
}

TEST_F(MemCacheTest, WrongTypeIsACastErrorAfterRemoval) {
  MemCache::Set("k", std::make_shared<int>(1), 10);
  // The entry leaves the cache before its type is checked, so a wrong type also costs the caller
  // the data.
  EXPECT_THROW(MemCache::Get<std::string>("k", true), std::bad_cast);
  EXPECT_EQ(MemCache::Count(), 0u);
}

TEST_F(MemCacheTest, ClearRemovesOnlyThatCategory) {
  MemCache::Set("a", std::make_shared<int>(1), std::optional<std::string>("menu"));
  // Differs from "menu" in case alone, so Clear must keep it; "c" has a lifespan and no category.
  MemCache::Set("b", std::make_shared<int>(2), std::optional<std::string>("Menu"));
  MemCache::Set("c", std::make_shared<int>(3), 100);
  MemCache::Clear("menu");
  EXPECT_EQ(MemCache::Get<int>("a", false), nullptr);
  EXPECT_NE(MemCache::Get<int>("b", false), nullptr);
  EXPECT_NE(MemCache::Get<int>("c", false), nullptr);
}
