#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/ConfigReader.h"
#include "platform/random/Random.h"

namespace Tessel {

// A stage-reward chest.
struct LevelRewardConfig {
  // The stage from which the chest is due.
  int stage = 0;
  int numCoin = 0;
  int numChangeColor = 0;
  int numRocket = 0;

  friend bool operator==(const LevelRewardConfig&, const LevelRewardConfig&) = default;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("stage", self.stage);
    v("numCoin", self.numCoin);
    v("numChangeColor", self.numChangeColor);
    v("numRocket", self.numRocket);
  }
};

// The once-per-match random gift.
struct RandomRewardConfig {
  // The gift becomes available once the 0-based stage is at least this.
  int stageUnlock = 0;
  // Chance, 0 to 1, that the draw shows the gift.
  float ratePerStage = 0.0f;
  // The turn count at which the draw takes place.
  int requireEndTurn = 0;
  // Candidate coin amounts, drawn uniformly.
  std::vector<int> coins;
  // The largest amount, paid by the gift's top prize.
  int maxCoin = 0;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("stageUnlock", self.stageUnlock);
    v("ratePerStage", self.ratePerStage, Platform::Json::Range{0, 1});
    v("requireEndTurn", self.requireEndTurn);
    v("coins", self.coins);
    v("maxCoin", self.maxCoin);
  }
};

// A tuning file that cannot be used.
using LevelConfigError = Platform::Json::ConfigError;

// Stage tuning: targets, powerup unlock stages, chests, the random gift and the welcome gift.
class LevelConfig {
 public:
  // Where the shipped file lies under the assets folder.
  static constexpr const char* kAssetPath = "config/level_config.json";

  int welcomeGiftCoin = 0;
  // Target of stage i for each i below the list's length.
  std::vector<int> targetPoints;
  // First per-stage increment of the target beyond the list.
  int repeatedTargetPoints = 0;
  // Growth of that increment after every 10 stages beyond the list.
  int increaseTargetPointsPer10Levels = 0;
  // Upper bound of the increment, not of the target.
  int maxTargetPoints = 0;
  // The 0-based stage on whose start each powerup unlocks.
  int stageUnlockChangeColor = 0;
  int stageUnlockShuffle = 0;
  int stageUnlockRocket = 0;
  int stageUnlockBomb = 0;
  // In ascending stage.
  std::vector<LevelRewardConfig> levelRewardConfigs;
  // Distance in stages between chests beyond the list.
  int repeatedLevelReward = 0;
  RandomRewardConfig randomRewardConfig;

  // Target score of a 0-based stage; saturates rather than overflows far beyond the list.
  int GetTargetPoint(int stage) const;
  // One of randomRewardConfig.coins, all equally likely, drawn from the caller's stream.
  int GetRandomCoin(Platform::IRandom& random) const;
  // The next chest after the stage of the last one received: the first row beyond it, or past the
  // list a copy of the last row moved on by whole repeatedLevelReward steps.
  LevelRewardConfig GetNextReward(int lastRewardLevel) const;

  // Throws LevelConfigError, naming the source and the first field that breaks what the look-ups
  // rely on.
  void Validate(std::string_view source) const;

  // Read and validated; every field is required. Throws LevelConfigError.
  static LevelConfig Load(const std::filesystem::path& path);
  static LevelConfig Parse(std::string_view text, std::string_view source);
  // The file form: keys are the field names, in declaration order.
  std::string ToJsonText() const;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("welcomeGiftCoin", self.welcomeGiftCoin);
    v("targetPoints", self.targetPoints);
    v("repeatedTargetPoints", self.repeatedTargetPoints);
    v("increaseTargetPointsPer10Levels", self.increaseTargetPointsPer10Levels);
    v("maxTargetPoints", self.maxTargetPoints);
    v("stageUnlockChangeColor", self.stageUnlockChangeColor);
    v("stageUnlockShuffle", self.stageUnlockShuffle);
    v("stageUnlockRocket", self.stageUnlockRocket);
    v("stageUnlockBomb", self.stageUnlockBomb);
    v("levelRewardConfigs", self.levelRewardConfigs);
    v("repeatedLevelReward", self.repeatedLevelReward);
    v("randomRewardConfig", self.randomRewardConfig);
  }
};

}  // namespace Tessel
