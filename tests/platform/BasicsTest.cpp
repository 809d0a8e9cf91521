#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/random/RandomStreams.h"
#include "support/LogCapture.h"

using namespace Platform;

TEST(SeededRandomTest, SameSeedSameSequenceAndRangeBounds) {
  // Both generators must make the same draws in the same order, so each draw from a is matched by
  // one from b.
  SeededRandom a(42), b(42);
  std::map<int, int> histogram;
  for (int i = 0; i < 10000; ++i) {
    int v = a.Range(-2, 3);
    ASSERT_EQ(v, b.Range(-2, 3));
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    ++histogram[v];
    float f = a.Value();
    ASSERT_EQ(f, b.Value());
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_EQ(histogram.size(), 5u);
  // 10000 draws over the five values -2 to 2 give about 2000 each.
  for (auto& [value, count] : histogram) EXPECT_NEAR(count, 2000, 200) << value;
  EXPECT_EQ(a.Range(7, 7), 7);
}

// The first draws of each of a set of streams, in order.
std::vector<std::uint64_t> FirstDraws(const RandomStreams& s) {
  std::vector<std::uint64_t> out;
  for (const auto& stream : {s.rules, s.presentation, s.sound, s.ads, s.spin, s.gift, s.bot})
    for (int i = 0; i < 4; ++i) out.push_back(stream->Next());
  return out;
}

TEST(RandomStreamsTest, EachConcernHasItsOwnStreamAndTheRulesKeepTheSeedsOldDeal) {
  RandomStreams a(3), b(3);
  // The rules deal what a plain seed always dealt.
  SeededRandom plain(3);
  EXPECT_EQ(a.rules->Next(), plain.Next());
  b.rules->Next();

  // However much one concern draws, the others' numbers stay where they were.
  for (int i = 0; i < 500; ++i) {
    a.presentation->Value();
    a.sound->Range(0, 3);
  }
  EXPECT_EQ(a.rules->Next(), b.rules->Next());
  EXPECT_EQ(a.ads->Next(), b.ads->Next());
  EXPECT_EQ(a.spin->Next(), b.spin->Next());

  // No two concerns share a sequence, and another seed gives other sequences.
  const auto draws = FirstDraws(RandomStreams(3));
  EXPECT_EQ(std::set<std::uint64_t>(draws.begin(), draws.end()).size(), draws.size());
  EXPECT_NE(FirstDraws(RandomStreams(4)), draws);

  // A reseed starts every stream again in place: a holder of a stream sees it.
  std::shared_ptr<IRandom> held = a.presentation;
  a.Reseed(3);
  EXPECT_EQ(a.Seed(), 3u);
  EXPECT_EQ(held->Value(), RandomStreams(3).presentation->Value());
}

TEST(FakeClockTest, AdvanceMovesRealAndWallTimeTogether) {
  using namespace std::chrono;
  FakeClock clock(UtcTime{hours(24)}, minutes(90));
  clock.Advance(1.5);
  // 0.4 ms is less than the millisecond checked below; rounding down at each step would lose it
  // and end at 1500, not 1501.
  clock.Advance(0.0004);
  clock.Advance(0.0006);
  EXPECT_DOUBLE_EQ(clock.RealtimeSinceStartup(), 1.501);
  EXPECT_EQ(clock.UtcNow().time_since_epoch(), hours(24) + milliseconds(1501));
  EXPECT_EQ(clock.LocalNow().time_since_epoch(), hours(24) + minutes(90) + milliseconds(1501));

  Clock::Set(std::make_shared<FakeClock>(UtcTime{hours(49)}));
  // 49 hours are two whole days and one hour; the rest is dropped.
  EXPECT_EQ(Clock::UtcDays(), 2);
  EXPECT_EQ(Clock::UtcHours(), 49);
  Clock::Reset();
}

TEST(LogTest, LevelFiltersAndSinksSeeLines) {
  TestSupport::LogCapture capture;
  Log::SetLevel(LogLevel::Warning);
  Log::Info("hidden");
  Log::Warning("shown {}", 1);
  Log::SetLevel(LogLevel::Info);
  Log::Info("also shown");
  EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"shown 1", "also shown"}));
  EXPECT_EQ(Log::ParseLevel("warning"), LogLevel::Warning);
  EXPECT_FALSE(Log::ParseLevel("loud"));
}
