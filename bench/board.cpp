#include <benchmark/benchmark.h>

#include "platform/random/Random.h"
#include "rules/GameUtils.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"

namespace {

// Dealt on every new match and every new stage; the old tiles are released each time, as in play.
void BM_RandomTiles(benchmark::State& state) {
  Platform::SeededRandom random(1);
  Tessel::MainGameData data;
  for (auto _ : state) {
    Tessel::GameUtils::RandomTiles(data, random);
    benchmark::DoNotOptimize(data.tiles[9][9].get());
  }
}
BENCHMARK(BM_RandomTiles);

// Read by the interface every stage; far stages walk the increments.
void BM_GetTargetPointFarStage(benchmark::State& state) {
  Tessel::LevelConfig config;
  config.targetPoints = {1000, 2500};
  config.repeatedTargetPoints = 3000;
  config.increaseTargetPointsPer10Levels = 500;
  config.maxTargetPoints = 4000;
  for (auto _ : state) benchmark::DoNotOptimize(config.GetTargetPoint(999));
}
BENCHMARK(BM_GetTargetPointFarStage);

}  // namespace
