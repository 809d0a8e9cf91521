/*
 * Parses arbitrary level configurations and computes target points for low and very high stages.
 */
#include "Fuzz.h"
#include "platform/json/ConfigError.h"
#include "rules/LevelConfig.h"

TESSEL_FUZZ_TARGET(Platform::Json::ConfigError, {
  const auto config = Tessel::LevelConfig::Parse(text, "level_config.json");
  for (int stage : {0, 1, 50, 100000}) (void)config.GetTargetPoint(stage);
})
