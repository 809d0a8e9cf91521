/*
 * Times the drawing of the start-up art, once for everything and once for the tiles alone. The
 * parameters are read from JSON before the timed loops begin, so file access and parsing stay out
 * of both figures.
 */
#include <benchmark/benchmark.h>

#include "platform/art/UiArt.h"

namespace {

const std::filesystem::path kConfig = std::filesystem::path(TESSEL_SOURCE_DIR) / "assets/config";

// Everything the game draws at start-up, at the reference scale.
void BM_GenerateAllArt(benchmark::State& state) {
  auto tiles = Platform::Art::LoadTileArtParams(kConfig / "tile_themes.json");
  auto ui = Platform::Art::LoadUiArtParams(kConfig / "ui_art.json");
  for (auto _ : state) benchmark::DoNotOptimize(Platform::Art::GenerateArt(tiles, ui, 1.0f));
}
BENCHMARK(BM_GenerateAllArt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateTiles(benchmark::State& state) {
  auto tiles = Platform::Art::LoadTileArtParams(kConfig / "tile_themes.json");
  for (auto _ : state) benchmark::DoNotOptimize(Platform::Art::GenerateTiles(tiles, 1.0f));
}
BENCHMARK(BM_GenerateTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
