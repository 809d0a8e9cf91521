#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/random/Random.h"
#include "rules/LevelConfig.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace Tessel {
namespace {

using Json = nlohmann::ordered_json;

// Returned by value, so a test can change its copy without touching the others. Fields not set
// here keep the defaults of LevelConfig.
LevelConfig WorkedExample() {
  LevelConfig config;
  config.targetPoints = {1000, 2500};
  config.repeatedTargetPoints = 3000;
  config.increaseTargetPointsPer10Levels = 500;
  config.maxTargetPoints = 4000;
  config.levelRewardConfigs = {{2, 10, 1, 0}, {5, 20, 2, 1}};
  config.repeatedLevelReward = 5;
  config.randomRewardConfig = {2, 0.5f, 3, {10, 20, 30}, 50};
  return config;
}

TEST(LevelConfigTarget, FollowsTheListThenGrowingIncrements) {
  const LevelConfig config = WorkedExample();
  // Stages 0 and 1 come from the list. Stages 2 to 11 add 3000 each, so stage 11 is 2500 + 10 *
  // 3000 = 32500. The next ten add 3500 and reach 67500 at stage 21. From stage 22 the increment
  // is 4000, so stage 32 is 67500 + 11 * 4000 = 111500.
  const std::map<int, int> expected = {{0, 1000},   {1, 2500},   {2, 5500},   {3, 8500},   {11, 32500},
                                       {12, 36000}, {21, 67500}, {22, 71500}, {32, 111500}};
  for (const auto& [stage, target] : expected)
    EXPECT_EQ(config.GetTargetPoint(stage), target) << "stage " << stage;
}

TEST(LevelConfigTarget, IncrementIsCappedAfterTheTenthStep) {
  LevelConfig config = WorkedExample();
  config.maxTargetPoints = 3200;  // below 3000 + 500
  // Ten steps of 3000 reach stage 11; from there each step adds the cap.
  EXPECT_EQ(config.GetTargetPoint(11), 32500);
  // The raise from 3000 to 3500 is cut to 3200 here, and later raises are cut to the same value,
  // which is why stage 31 lies twenty equal steps further on.
  EXPECT_EQ(config.GetTargetPoint(12), 32500 + 3200);
  EXPECT_EQ(config.GetTargetPoint(31), 32500 + 20 * 3200);

  // A cap below the first increment applies from the second block of ten on.
  config.maxTargetPoints = 1000;
  EXPECT_EQ(config.GetTargetPoint(12), 32500 + 1000);
}

// The rule taken literally, one step at a time.
long long StepByStepTarget(const LevelConfig& config, int stage) {
  const int n = static_cast<int>(config.targetPoints.size());
  if (stage < n) return config.targetPoints[stage];
  // Summed in 64 bits so that the reference itself cannot overflow while it is being compared with
  // an int result.
  long long target = config.targetPoints.back();
  long long increment = config.repeatedTargetPoints;
  // The stage right after the list already takes one step, hence the + 1: with two listed targets,
  // stage 11 takes 10 steps. The increment is raised after the tenth step has been added, so stage
  // 12 is the first to use the new one.
  for (int step = 1; step <= stage - n + 1; ++step) {
    target += increment;
    if (step % 10 == 0)
      increment =
          std::min<long long>(config.maxTargetPoints, increment + config.increaseTargetPointsPer10Levels);
  }
  return target;
}

TEST(LevelConfigTarget, AgreesWithTakingEveryStepInTurn) {
  struct Tuning {
    int repeated, per10, max;
  };
  // The rows cover a cap that is reached, one still far off at stage 399, one below the first
  // increment, an increment that shrinks until it is negative, no growth at all, and a cap that
  // falls between two raises: 100 + 7 * 7 = 149, then 151 instead of 156.
  for (const Tuning& t : {Tuning{3000, 500, 4000}, Tuning{3000, 500, 100000}, Tuning{3000, 500, 1000},
                          Tuning{2000, -300, 5000}, Tuning{0, 0, 0}, Tuning{100, 7, 151}}) {
    LevelConfig config = WorkedExample();
    config.repeatedTargetPoints = t.repeated;
    config.increaseTargetPointsPer10Levels = t.per10;
    config.maxTargetPoints = t.max;
    for (int stage = 0; stage < 400; ++stage)
      ASSERT_EQ(config.GetTargetPoint(stage), StepByStepTarget(config, stage))
          << "stage " << stage << " with " << t.repeated << "/" << t.per10 << "/" << t.max;
  }
}

TEST(LevelConfigTarget, FarStagesSaturateInsteadOfOverflowing) {
  const LevelConfig config = WorkedExample();
  // The exact total for this stage runs into the trillions, so the answer has to stop at the
  // largest int instead of wrapping round.
  EXPECT_EQ(config.GetTargetPoint(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
  // Stage 21 is 67500; every later step adds the capped 4000.
  EXPECT_EQ(config.GetTargetPoint(100000), 67500 + 99979 * 4000);
  // Below zero there is no nearest sensible answer to clamp to, so this end throws where the upper
  // end saturates.
  EXPECT_THROW(config.GetTargetPoint(-1), std::out_of_range);
}

TEST(LevelConfigReward, NextChestIsStrictlyAfterTheLastOne) {
  const LevelConfig config = WorkedExample();
  struct Case {
    int last, stage, numCoin;
  };
  // Past the list the last row repeats every 5 stages.
  for (const Case& c : {Case{-1, 2, 10}, Case{0, 2, 10}, Case{1, 2, 10}, Case{2, 5, 20}, Case{4, 5, 20},
                        Case{5, 10, 20}, Case{9, 10, 20}, Case{10, 15, 20}, Case{12, 15, 20}}) {
    // Repeats are counted from the last row's stage and not from the stage passed in: 5 and 9 both
    // lead to 10, while 10 and 12 both lead to 15.
    const LevelRewardConfig next = config.GetNextReward(c.last);
    EXPECT_EQ(next.stage, c.stage) << "last " << c.last;
    EXPECT_EQ(next.numCoin, c.numCoin) << "last " << c.last;
  }
  const LevelRewardConfig repeated = config.GetNextReward(5);
  // A repeated chest carries all the rewards of the last row and differs from it in the stage
  // alone.
  EXPECT_EQ(repeated, (LevelRewardConfig{10, 20, 2, 1}));
  EXPECT_EQ(config.levelRewardConfigs.back().stage, 5) << "the look-up must not move the table's row";
}

TEST(LevelConfigReward, RandomCoinIsOneOfTheListUniformly) {
  const LevelConfig config = WorkedExample();
  Platform::ScriptedRandom scripted({2, 0, 1});
  EXPECT_EQ(config.GetRandomCoin(scripted), 30);
  EXPECT_EQ(config.GetRandomCoin(scripted), 10);
  EXPECT_EQ(config.GetRandomCoin(scripted), 20);

  Platform::SeededRandom seeded(5);
  std::map<int, int> seen;
  for (int i = 0; i < 3000; ++i) ++seen[config.GetRandomCoin(seeded)];
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [coin, count] : seen) EXPECT_NEAR(count, 1000, 150) << coin;
}

TEST(LevelConfigReward, LookUpsOnAnUnusableTableThrowInsteadOfReadingPastIt) {
  LevelConfig empty;
  EXPECT_THROW(empty.GetTargetPoint(0), std::logic_error);
  Platform::SeededRandom random(1);
  EXPECT_THROW(empty.GetRandomCoin(random), std::logic_error);
  EXPECT_THROW(empty.GetNextReward(0), std::logic_error);

  LevelConfig noRepeat = WorkedExample();
  noRepeat.repeatedLevelReward = 0;
  EXPECT_EQ(noRepeat.GetNextReward(2).stage, 5) << "rows in the list are still found";
  EXPECT_THROW(noRepeat.GetNextReward(5), std::logic_error);
}

// The shipped values: every stage reachable in order, and the first stage gentle.
TEST(LevelConfigFile, ShippedFileLoadsWithASensibleCurve) {
  const LevelConfig config = LevelConfig::Load(TestSupport::SourceDir() / "assets" / LevelConfig::kAssetPath);
  EXPECT_GT(config.GetTargetPoint(0), 0);
  EXPECT_LE(config.GetTargetPoint(0), 1000);
  // Strict growth is demanded of the shipped numbers. GetTargetPoint itself also accepts tunings
  // whose targets stand still or fall, as the zero and negative increments above show.
  for (int stage = 1; stage < 200; ++stage)
    EXPECT_GT(config.GetTargetPoint(stage), config.GetTargetPoint(stage - 1));
  // A chest is never due at stage 0, where the record's last claimed stage starts.
  EXPECT_GT(config.GetNextReward(0).stage, 0);
  for (int stage : {config.stageUnlockChangeColor, config.stageUnlockShuffle, config.stageUnlockRocket,
                    config.stageUnlockBomb})
    EXPECT_GT(stage, 0) << "stage 0 starts without a new-stage step, so it can unlock nothing";
}

TEST(LevelConfigFile, WrittenTextReadsBackTheSame) {
  TestSupport::TempDir dir;
  const LevelConfig config = WorkedExample();
  TestSupport::WriteFile(dir / "level.json", config.ToJsonText());
  const LevelConfig back = LevelConfig::Load(dir / "level.json");
  // Equal texts alone would not reveal a value that the writer leaves out both times, so some
  // fields are also compared directly.
  EXPECT_EQ(back.ToJsonText(), config.ToJsonText());
  EXPECT_EQ(back.targetPoints, config.targetPoints);
  EXPECT_EQ(back.levelRewardConfigs, config.levelRewardConfigs);
  EXPECT_FLOAT_EQ(back.randomRewardConfig.ratePerStage, 0.5f);
  // The keys are the field names, in declaration order.
  const Json json = Json::parse(config.ToJsonText());
  EXPECT_EQ(json.begin().key(), "welcomeGiftCoin");
  EXPECT_EQ(json.back().begin().key(), "stageUnlock");
}

// Each case breaks one thing; the message must name the file and the field.
TEST(LevelConfigFile, BrokenFilesAreRefusedNamingTheField) {
  struct Case {
    const char* field;
    std::function<void(Json&)> breakIt;
  };
  // Field paths use dots for nested objects and count rows from 0. Setting the stage of
  // levelRewardConfigs[1] to 1 puts it below the 2 of the row before, which breaks the rising
  // order, and 3000000000 does not fit a 32-bit int.
  const std::vector<Case> cases = {
      {"targetPoints", [](Json& j) { j["targetPoints"] = Json::array(); }},
      {"levelRewardConfigs", [](Json& j) { j["levelRewardConfigs"] = Json::array(); }},
      {"randomRewardConfig.coins", [](Json& j) { j["randomRewardConfig"]["coins"] = Json::array(); }},
      {"repeatedLevelReward", [](Json& j) { j["repeatedLevelReward"] = 0; }},
      {"repeatedLevelReward", [](Json& j) { j["repeatedLevelReward"] = -5; }},
      {"randomRewardConfig.ratePerStage", [](Json& j) { j["randomRewardConfig"]["ratePerStage"] = 1.5; }},
      {"randomRewardConfig.ratePerStage", [](Json& j) { j["randomRewardConfig"]["ratePerStage"] = -0.1; }},
      {"welcomeGiftCoin", [](Json& j) { j["welcomeGiftCoin"] = -1; }},
      {"levelRewardConfigs[1].numRocket", [](Json& j) { j["levelRewardConfigs"][1]["numRocket"] = -1; }},
      {"levelRewardConfigs[0].numCoin", [](Json& j) { j["levelRewardConfigs"][0]["numCoin"] = -10; }},
      {"levelRewardConfigs[1].stage", [](Json& j) { j["levelRewardConfigs"][1]["stage"] = 1; }},
      {"randomRewardConfig.coins[1]", [](Json& j) { j["randomRewardConfig"]["coins"][1] = -20; }},
      {"randomRewardConfig.maxCoin", [](Json& j) { j["randomRewardConfig"]["maxCoin"] = -50; }},
      // Shape: missing fields, wrong types, out-of-range numbers.
      {"maxTargetPoints", [](Json& j) { j.erase("maxTargetPoints"); }},
      {"randomRewardConfig.requireEndTurn", [](Json& j) { j["randomRewardConfig"].erase("requireEndTurn"); }},
      {"levelRewardConfigs[0].numChangeColor",
       [](Json& j) { j["levelRewardConfigs"][0].erase("numChangeColor"); }},
      {"targetPoints[1]", [](Json& j) { j["targetPoints"][1] = "2500"; }},
      {"stageUnlockBomb", [](Json& j) { j["stageUnlockBomb"] = 2.5; }},
      {"repeatedTargetPoints", [](Json& j) { j["repeatedTargetPoints"] = 3000000000LL; }},
      {"randomRewardConfig", [](Json& j) { j["randomRewardConfig"] = Json::array(); }},
      {"levelRewardConfigs[0]", [](Json& j) { j["levelRewardConfigs"][0] = 3; }},
      {"randomRewardConfig.ratePerStage", [](Json& j) { j["randomRewardConfig"]["ratePerStage"] = "high"; }},
  };
  const Json good = Json::parse(WorkedExample().ToJsonText());
  for (const Case& c : cases) {
    // A deep copy for each case, so the damage done by one does not carry over into the next.
    Json broken = good;
    c.breakIt(broken);
    try {
      LevelConfig::Parse(broken.dump(), "tuning.json");
      // Reached when Parse returns normally. The failure is recorded without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.field << ": accepted";
    } catch (const LevelConfigError& error) {
      const std::string message = error.what();
      // Searching backwards from position 0 can match at the very front only, which makes this a
      // starts-with test. The wording after "expected " is left open.
      EXPECT_EQ(message.rfind("tuning.json: " + std::string(c.field) + ": expected ", 0), 0u) << message;
    }
  }
}

TEST(LevelConfigFile, UnreadableOrNonJsonFilesAreRefused) {
  TestSupport::TempDir dir;
  EXPECT_THROW(LevelConfig::Load(dir / "missing.json"), LevelConfigError);
  // The directory exists but cannot be read as text, which is a different failure from the missing
  // file above.
  EXPECT_THROW(LevelConfig::Load(dir.Path()), LevelConfigError);
  TestSupport::WriteFile(dir / "bad.json", "{\"targetPoints\": [1,");
  try {
    LevelConfig::Load(dir / "bad.json");
    ADD_FAILURE() << "accepted";
  } catch (const LevelConfigError& error) {
    // Looked for anywhere in the message, so the check does not depend on how much of the path
    // comes before the file name.
    EXPECT_NE(std::string(error.what()).find("bad.json: expected JSON text"), std::string::npos)
        << error.what();
  }
  // Valid JSON, but the top level has to be an object.
  EXPECT_THROW(LevelConfig::Parse("[]", "top.json"), LevelConfigError);
}

TEST(LevelConfigFile, UnknownKeysAreWarnedAboutAndIgnored) {
  Json json = Json::parse(WorkedExample().ToJsonText());
  // One letter short of targetPoints. The real key is still present, so without a warning such a
  // slip would have no visible effect.
  json["targetPoint"] = 5;
  json["randomRewardConfig"]["extra"] = true;
  // Has to exist before Parse runs, or the warnings would be logged with nothing capturing them.
  TestSupport::LogCapture log;
  const LevelConfig config = LevelConfig::Parse(json.dump(), "tuning.json");
  EXPECT_EQ(config.targetPoints, WorkedExample().targetPoints);
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "tuning.json: targetPoint: unknown field"), 1);
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "tuning.json: randomRewardConfig.extra: unknown field"),
            1);
}

}  // namespace
}  // namespace Tessel
