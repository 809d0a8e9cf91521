// The idle hint's search on one core, against its budget of 50 ms: a freshly dealt board has the
// most groups and the longest playouts, so it is the slowest case.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/random/Random.h"
#include "rules/GameUtils.h"
#include "rules/MainGameData.h"
#include "scene/IdleHint.h"
#include "sim/CompactBoard.h"

namespace {

void BM_HintOnDealtBoard(benchmark::State& state) {
  Platform::SeededRandom random(1);
  std::vector<Tessel::Sim::CompactBoard> boards;
  for (int i = 0; i < 16; ++i) {
    Tessel::MainGameData data;
    Tessel::GameUtils::RandomTiles(data, random);
    boards.push_back(Tessel::Sim::CompactBoard::From(data));
  }
  std::size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Tessel::IdleHint::Recommend(boards[next++ % boards.size()]));
  state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_HintOnDealtBoard)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
