#include <benchmark/benchmark.h>

#include "platform/audio/AudioList.h"

namespace {

const std::filesystem::path kList =
    std::filesystem::path(TESSEL_SOURCE_DIR) / "assets/config/audio_list.json";

// Every effect and the music, as the start-up renders them.
void BM_BuildAudioList(benchmark::State& state) {
  auto entries = Platform::Audio::LoadAudioListParams(kList);
  for (auto _ : state) benchmark::DoNotOptimize(Platform::Audio::BuildAudioList(entries));
}
BENCHMARK(BM_BuildAudioList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
