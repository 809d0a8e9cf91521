// Updating the running tweens once per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/tween/Tween.h"

namespace {

namespace Tw = Platform::Tweening;

// Every tween gets its own float and a slightly different end value: tween 0 ends at 1, tween 999
// at about 1.999.
void BM_UpdateRunningTweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<float> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The tween lambdas keep this pointer, so the vector has its full size beforehand and must not
    // grow.
    float* v = &values[static_cast<std::size_t>(i)];
    Tw::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 1.f + 0.001f * i)
        ->SetLoops(-1, Tw::LoopType::Yoyo);
  }
  for (auto _ : state) {
    Tw::Tweens::Update(1.f / 60);
    benchmark::DoNotOptimize(values.data());
  }
  Tw::Tweens::KillAll();
}
BENCHMARK(BM_UpdateRunningTweens)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
