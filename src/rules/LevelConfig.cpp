#include "rules/LevelConfig.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/fs/FileSystem.h"

namespace Tessel {
namespace {

namespace Json = Platform::Json;

// Held in 64 bits so that range checks and std::clamp, which needs one common type, work on the
// wide value before it is narrowed.
constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Stops at the int limits instead of wrapping: 2147483640 + 100 gives 2147483647.
int Saturate(std::int64_t value) { return static_cast<int>(std::clamp(value, kIntMin, kIntMax)); }

}  // namespace

// Stages count from 0. Beyond the table, each further stage adds an increment that itself grows
// after every ten. With targets {1000, 3000}, a repeated step of 2000, growth of 100 and a maximum
// of 5000, stage 13 is 12 steps past the table: 3000 + 10 * 2000 + 2 * 2100 = 27200.
int LevelConfig::GetTargetPoint(int stage) const {
  if (stage < 0) throw std::out_of_range("GetTargetPoint: stage must not be negative");
  if (targetPoints.empty()) throw std::logic_error("GetTargetPoint: targetPoints is empty");
  const auto n = static_cast<int>(targetPoints.size());
  if (stage < n) return targetPoints[stage];

  std::int64_t target = targetPoints.back();
  std::int64_t increment = repeatedTargetPoints;
  // The first stage after the table, stage == n, is one step.
  std::int64_t steps = static_cast<std::int64_t>(stage) - n + 1;
  // The increment changes only after every 10th step; once it stops changing the rest is one product.
  while (steps >= 10) {
    // Saturating target and increment in each round keeps both in int range, so the 64-bit sums
    // and the final product cannot overflow.
    target = Saturate(target + 10 * increment);
    // The maximum applies from the first change on; the first ten steps use repeatedTargetPoints
    // as it stands.
    const std::int64_t next =
        Saturate(std::min<std::int64_t>(maxTargetPoints, increment + increaseTargetPointsPer10Levels));
    // Must come before the break, so that the final product covers just the steps not yet added.
    steps -= 10;
    if (next == increment) break;
    increment = next;
  }
  return Saturate(target + steps * increment);
}

int LevelConfig::GetRandomCoin(Platform::IRandom& random) const {
  const auto& coins = randomRewardConfig.coins;
  if (coins.empty()) throw std::logic_error("GetRandomCoin: randomRewardConfig.coins is empty");
  return coins[random.Range(0, static_cast<int>(coins.size()))];
}

// Past the table, the last row repeats every repeatedLevelReward stages with the same contents.
// With a last row at stage 50 and a repeat of 20, a last reward at 75 gives 25 / 20 + 1 = 2 steps,
// so stage 90; one at exactly 90 gives 110.
LevelRewardConfig LevelConfig::GetNextReward(int lastRewardLevel) const {
  if (levelRewardConfigs.empty()) throw std::logic_error("GetNextReward: levelRewardConfigs is empty");
  // Taking the first match relies on the ascending order that Validate enforces. Of two rows with
  // the same stage, only the first can be returned here.
  for (const auto& row : levelRewardConfigs)
    if (row.stage > lastRewardLevel) return row;

  // Guards the division below; a table row that matches is returned before this matters.
  if (repeatedLevelReward <= 0)
    throw std::logic_error("GetNextReward: repeatedLevelReward must be greater than 0");
  // A copy, so moving its stage leaves the table unchanged. All rows are at or below
  // lastRewardLevel here, so the difference is not negative and the division rounds down.
  LevelRewardConfig next = levelRewardConfigs.back();
  // The fewest whole steps that pass the last chest received.
  const std::int64_t steps =
      (static_cast<std::int64_t>(lastRewardLevel) - next.stage) / repeatedLevelReward + 1;
  next.stage = Saturate(next.stage + steps * repeatedLevelReward);
  return next;
}

void LevelConfig::Validate(std::string_view source) const {
  const Json::ConfigReader in{std::string(source)};
  const auto refuse = [&](const std::string& field, std::string_view expected, const Json::Value& found) {
    in.Fail(field, expected, Json::Found(found));
  };
  const auto notNegative = [&](const std::string& field, int value) {
    if (value < 0) refuse(field, "0 or more", value);
  };
  notNegative("welcomeGiftCoin", welcomeGiftCoin);
  if (targetPoints.empty()) refuse("targetPoints", "a non-empty list", Json::Value::array());
  if (levelRewardConfigs.empty()) refuse("levelRewardConfigs", "a non-empty list", Json::Value::array());
  for (std::size_t i = 0; i < levelRewardConfigs.size(); ++i) {
    const auto& row = levelRewardConfigs[i];
    const std::string at = Json::ElementPath("levelRewardConfigs", i);
    if (i > 0 && row.stage < levelRewardConfigs[i - 1].stage)
      refuse(at + ".stage",
             fmt::format("{} or more (rows in ascending stage)", levelRewardConfigs[i - 1].stage), row.stage);
    notNegative(at + ".numCoin", row.numCoin);
    notNegative(at + ".numChangeColor", row.numChangeColor);
    notNegative(at + ".numRocket", row.numRocket);
  }
  if (repeatedLevelReward <= 0) refuse("repeatedLevelReward", "a number greater than 0", repeatedLevelReward);

  const auto& gift = randomRewardConfig;
  if (gift.coins.empty()) refuse("randomRewardConfig.coins", "a non-empty list", Json::Value::array());
  for (std::size_t i = 0; i < gift.coins.size(); ++i)
    notNegative(Json::ElementPath("randomRewardConfig.coins", i), gift.coins[i]);
  notNegative("randomRewardConfig.maxCoin", gift.maxCoin);
}

LevelConfig LevelConfig::Parse(std::string_view text, std::string_view source) {
  const Json::ConfigReader in{std::string(source)};
  LevelConfig config;
  in.ReadFields(in.Parse(text), config);
  config.Validate(source);
  return config;
}

LevelConfig LevelConfig::Load(const std::filesystem::path& path) {
  const auto text = Platform::ReadFileWithin(path, Platform::kDefaultReadLimit).bytes;
  if (!text) Json::ConfigReader(path.string()).Fail("", "a readable level configuration file");
  return Parse(*text, path.string());
}

std::string LevelConfig::ToJsonText() const {
  Json::Value root = Json::Write(*this);
  // Through its shortest text, so 0.4 is written as 0.4 and not as a widened float.
  root["randomRewardConfig"]["ratePerStage"] = std::stod(fmt::format("{}", randomRewardConfig.ratePerStage));
  return root.dump(2) + "\n";
}

}  // namespace Tessel
