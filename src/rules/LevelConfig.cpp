/*
 * Turns JSON text into a checked LevelConfig, answers questions about stage targets and rewards
 * from it, and writes it back as JSON. Load reads the file and passes it to Parse, which checks
 * shape and types through FieldReader and then calls Validate for the values, so a config returned
 * by either has passed both. The first failed check throws LevelConfigError; an unknown key only
 * logs a warning. The getters repeat the checks they depend on, because a LevelConfig can also be
 * filled in directly without Validate.
 */
#include "rules/LevelConfig.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace Tessel {
namespace {

using Json = nlohmann::ordered_json;

// Held in 64 bits so that range checks and std::clamp, which needs one common type, work on the
// wide value before it is narrowed.
constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Stops at the int limits instead of wrapping: 2147483640 + 100 gives 2147483647.
int Saturate(std::int64_t value) { return static_cast<int>(std::clamp(value, kIntMin, kIntMax)); }

// Keeps error messages short when the wrong value is a whole list or object: beyond 60 bytes, the
// first 57 and three dots remain.
std::string Shown(const Json& value) {
  std::string text = value.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// Every check of the file's shape and values lives here, so all messages read alike:
// "<file>: <field>: expected <what>, found <value>".
class FieldReader {
 public:
  explicit FieldReader(std::string_view source) : _source(source) {}

  // A null found means the key is absent. Being noreturn lets Int end on this call without a
  // return value.
  [[noreturn]] void Fail(std::string_view field, std::string_view expected, const Json* found) const {
    if (found == nullptr)
      throw LevelConfigError(
          fmt::format("{}: {}: expected {}, but the field is missing", _source, field, expected));
    throw LevelConfigError(
        fmt::format("{}: {}: expected {}, found {}", _source, field, expected, Shown(*found)));
  }

  // Looks the key up without checking the type of its value; expected only feeds the message. The
  // reference points into object, which must outlive it.
  const Json& Field(const Json& object, std::string_view parent, const char* key,
                    std::string_view expected) const {
    const auto it = object.find(key);
    if (it == object.end()) Fail(Path(parent, key), expected, nullptr);
    return *it;
  }

  int Int(const Json& value, std::string_view field) const {
    // Tested first because the library also counts unsigned values as integers, and reading a huge
    // one as signed would wrap: 18446744073709551615 would pass as -1. A number written as 3.0 is
    // a float, matches neither branch and is refused.
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kIntMax))
        return static_cast<int>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      if (v >= kIntMin && v <= kIntMax) return static_cast<int>(v);
    }
    Fail(field, "a whole number in the 32-bit range", &value);
  }

  // Accepts whole numbers too. The range is left to Validate.
  float Number(const Json& value, std::string_view field) const {
    if (!value.is_number()) Fail(field, "a number", &value);
    return value.get<float>();
  }

  // A bad entry is reported by its own position, such as targetPoints[3]. An empty list passes
  // here and is refused by Validate.
  std::vector<int> IntList(const Json& value, std::string_view field) const {
    if (!value.is_array()) Fail(field, "a list of whole numbers", &value);
    std::vector<int> list;
    list.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) list.push_back(Int(value[i], Index(field, i)));
    return list;
  }

  void Object(const Json& value, std::string_view field) const {
    if (!value.is_object()) Fail(field, "an object", &value);
  }

  // Unknown keys are most likely typing errors; they are reported but do no harm.
  void WarnUnknown(const Json& object, std::string_view parent,
                   std::initializer_list<const char*> known) const {
    for (const auto& [key, value] : object.items()) {
      // The init-capture gives the lambda an ordinary reference, since structured bindings could
      // not be captured by name before C++20.
      const auto isKey = [&key = key](const char* k) { return key == k; };
      if (std::find_if(known.begin(), known.end(), isKey) == known.end())
        Platform::Log::Warning("{}: {}: unknown field ignored", _source, Path(parent, key));
    }
  }

  // An empty parent stands for the top level: ("", "coins") gives "coins", and
  // ("levelRewardConfigs[2]", "stage") gives "levelRewardConfigs[2].stage".
  static std::string Path(std::string_view parent, std::string_view key) {
    return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
  }
  static std::string Index(std::string_view field, std::size_t i) { return fmt::format("{}[{}]", field, i); }

 private:
  // Only a view, so the text it names must outlive the reader.
  std::string_view _source;
};

// The counterpart of FieldReader::Fail for values already converted to plain fields, where no JSON
// node is left to show.
[[noreturn]] void Refuse(std::string_view source, std::string_view field, std::string_view expected,
                         const std::string& found) {
  throw LevelConfigError(fmt::format("{}: {}: expected {}, found {}", source, field, expected, found));
}

void RequireNotNegative(std::string_view source, std::string_view field, int value) {
  if (value < 0) Refuse(source, field, "0 or more", std::to_string(value));
}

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

// Draws a position, not a value, so listing an amount twice raises its chance. The upper bound of
// Range is exclusive.
int LevelConfig::GetRandomCoin() const {
  const auto& coins = randomRewardConfig.coins;
  if (coins.empty()) throw std::logic_error("GetRandomCoin: randomRewardConfig.coins is empty");
  return coins[Platform::Random::Range(0, static_cast<int>(coins.size()))];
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

// Stops at the first value refused. The target values, their increments and the unlock stages are
// accepted as they stand.
void LevelConfig::Validate(std::string_view source) const {
  RequireNotNegative(source, "welcomeGiftCoin", welcomeGiftCoin);
  if (targetPoints.empty()) Refuse(source, "targetPoints", "a non-empty list", "[]");
  if (levelRewardConfigs.empty()) Refuse(source, "levelRewardConfigs", "a non-empty list", "[]");
  for (std::size_t i = 0; i < levelRewardConfigs.size(); ++i) {
    const auto& row = levelRewardConfigs[i];
    const std::string at = FieldReader::Index("levelRewardConfigs", i);
    // Equal stages pass. The i > 0 test comes first because i - 1 would wrap on the unsigned
    // index.
    if (i > 0 && row.stage < levelRewardConfigs[i - 1].stage)
      Refuse(source, at + ".stage",
             fmt::format("{} or more (rows in ascending stage)", levelRewardConfigs[i - 1].stage),
             std::to_string(row.stage));
    RequireNotNegative(source, at + ".numCoin", row.numCoin);
    RequireNotNegative(source, at + ".numChangeColor", row.numChangeColor);
    RequireNotNegative(source, at + ".numRocket", row.numRocket);
  }
  // GetNextReward divides by this value and needs it positive to move forward.
  if (repeatedLevelReward <= 0)
    Refuse(source, "repeatedLevelReward", "a number greater than 0", std::to_string(repeatedLevelReward));

  const auto& gift = randomRewardConfig;
  // Written so that NaN fails too.
  if (!(gift.ratePerStage >= 0.0f && gift.ratePerStage <= 1.0f))
    Refuse(source, "randomRewardConfig.ratePerStage", "a number from 0 to 1",
           fmt::format("{}", gift.ratePerStage));
  if (gift.coins.empty()) Refuse(source, "randomRewardConfig.coins", "a non-empty list", "[]");
  for (std::size_t i = 0; i < gift.coins.size(); ++i)
    RequireNotNegative(source, FieldReader::Index("randomRewardConfig.coins", i), gift.coins[i]);
  RequireNotNegative(source, "randomRewardConfig.maxCoin", gift.maxCoin);
}

LevelConfig LevelConfig::Parse(std::string_view text, std::string_view source) {
  Json root;
  try {
    // Empty text is a parse error as well, so it ends in the same LevelConfigError.
    root = Json::parse(text);
  } catch (const Json::parse_error& error) {
    throw LevelConfigError(fmt::format("{}: expected JSON text: {}", source, error.what()));
  }

  const FieldReader in(source);
  in.Object(root, "(top level)");
  // Runs before the fields are read, so a misspelt key is logged before the missing correct one
  // ends the parse.
  in.WarnUnknown(
      root, "",
      {"welcomeGiftCoin", "targetPoints", "repeatedTargetPoints", "increaseTargetPointsPer10Levels",
       "maxTargetPoints", "stageUnlockChangeColor", "stageUnlockShuffle", "stageUnlockRocket",
       "stageUnlockBomb", "levelRewardConfigs", "repeatedLevelReward", "randomRewardConfig"});

  LevelConfig config;
  // Joins lookup and range check, so a missing and a malformed field are reported under the same
  // path.
  auto readInt = [&](const Json& object, std::string_view parent, const char* key) {
    return in.Int(in.Field(object, parent, key, "a whole number"), FieldReader::Path(parent, key));
  };

  // Every field read from here on is required; an absent key throws rather than leaving a default.
  config.welcomeGiftCoin = readInt(root, "", "welcomeGiftCoin");
  config.targetPoints =
      in.IntList(in.Field(root, "", "targetPoints", "a list of whole numbers"), "targetPoints");
  config.repeatedTargetPoints = readInt(root, "", "repeatedTargetPoints");
  config.increaseTargetPointsPer10Levels = readInt(root, "", "increaseTargetPointsPer10Levels");
  config.maxTargetPoints = readInt(root, "", "maxTargetPoints");
  config.stageUnlockChangeColor = readInt(root, "", "stageUnlockChangeColor");
  config.stageUnlockShuffle = readInt(root, "", "stageUnlockShuffle");
  config.stageUnlockRocket = readInt(root, "", "stageUnlockRocket");
  config.stageUnlockBomb = readInt(root, "", "stageUnlockBomb");

  const Json& rows = in.Field(root, "", "levelRewardConfigs", "a list of objects");
  if (!rows.is_array()) in.Fail("levelRewardConfigs", "a list of objects", &rows);
  // Rows keep the order of the file; Validate refuses a wrong order instead of sorting.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string at = FieldReader::Index("levelRewardConfigs", i);
    const Json& row = rows[i];
    in.Object(row, at);
    in.WarnUnknown(row, at, {"stage", "numCoin", "numChangeColor", "numRocket"});
    LevelRewardConfig reward;
    reward.stage = readInt(row, at, "stage");
    reward.numCoin = readInt(row, at, "numCoin");
    reward.numChangeColor = readInt(row, at, "numChangeColor");
    reward.numRocket = readInt(row, at, "numRocket");
    config.levelRewardConfigs.push_back(reward);
  }
  config.repeatedLevelReward = readInt(root, "", "repeatedLevelReward");

  const Json& gift = in.Field(root, "", "randomRewardConfig", "an object");
  in.Object(gift, "randomRewardConfig");
  in.WarnUnknown(gift, "randomRewardConfig",
                 {"stageUnlock", "ratePerStage", "requireEndTurn", "coins", "maxCoin"});
  auto& random = config.randomRewardConfig;
  random.stageUnlock = readInt(gift, "randomRewardConfig", "stageUnlock");
  random.ratePerStage =
      in.Number(in.Field(gift, "randomRewardConfig", "ratePerStage", "a number from 0 to 1"),
                "randomRewardConfig.ratePerStage");
  random.requireEndTurn = readInt(gift, "randomRewardConfig", "requireEndTurn");
  random.coins = in.IntList(in.Field(gift, "randomRewardConfig", "coins", "a list of whole numbers"),
                            "randomRewardConfig.coins");
  random.maxCoin = readInt(gift, "randomRewardConfig", "maxCoin");

  // Comes last because its checks compare fields and rows with each other and need the whole
  // config filled.
  config.Validate(source);
  return config;
}

LevelConfig LevelConfig::Load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // An empty file sets a failure flag on text, not on file, so it passes the check below and Parse
  // reports it.
  if (file) text << file.rdbuf();
  if (!file || file.bad())
    throw LevelConfigError(fmt::format("{}: expected a readable level configuration file", path.string()));
  // Both temporaries live until Parse returns, which is long enough for the views it takes.
  return Parse(text.str(), path.string());
}

// Writes the same keys that Parse requires, in insertion order. Nothing is validated here, so a
// config that breaks the rules is written too.
std::string LevelConfig::ToJsonText() const {
  Json root;
  root["welcomeGiftCoin"] = welcomeGiftCoin;
  root["targetPoints"] = targetPoints;
  root["repeatedTargetPoints"] = repeatedTargetPoints;
  root["increaseTargetPointsPer10Levels"] = increaseTargetPointsPer10Levels;
  root["maxTargetPoints"] = maxTargetPoints;
  root["stageUnlockChangeColor"] = stageUnlockChangeColor;
  root["stageUnlockShuffle"] = stageUnlockShuffle;
  root["stageUnlockRocket"] = stageUnlockRocket;
  root["stageUnlockBomb"] = stageUnlockBomb;
  // Starts as an explicit array so that an empty table is written as [] and not as null.
  Json rows = Json::array();
  for (const auto& row : levelRewardConfigs)
    rows.push_back({{"stage", row.stage},
                    {"numCoin", row.numCoin},
                    {"numChangeColor", row.numChangeColor},
                    {"numRocket", row.numRocket}});
  root["levelRewardConfigs"] = std::move(rows);
  root["repeatedLevelReward"] = repeatedLevelReward;
  const auto& gift = randomRewardConfig;
  root["randomRewardConfig"] = {
      {"stageUnlock", gift.stageUnlock},
      // Through its shortest text, so 0.4 is written as 0.4 and not as a widened float.
      {"ratePerStage", std::stod(fmt::format("{}", gift.ratePerStage))},
      {"requireEndTurn", gift.requireEndTurn},
      {"coins", gift.coins},
      {"maxCoin", gift.maxCoin}};
  return root.dump(2) + "\n";
}

}  // namespace Tessel
