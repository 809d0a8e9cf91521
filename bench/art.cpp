#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "compose/GameScenes.h"
#include "platform/art/ArtCache.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Node.h"
#include "platform/log/Log.h"
#include "ui/HudShapes.h"
#include "ui/UIController.h"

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

// The game scene's display, built into `scene` from the art of `assets`.
void BuildGameHud(Platform::Engine::Scene& scene, const Tessel::GameScenes::SceneAssets& assets) {
  Tessel::HudArt art;
  art.ui = assets.ui.get();
  art.tiles = assets.tiles.get();
  benchmark::DoNotOptimize(Tessel::BuildHud(scene, art));
}

// A launch's art cache at 540 x 960 in a folder of its own, with the shapes of a game scene's display;
// the folder goes at exit.
std::filesystem::path ArtCacheFile() {
  struct Prepared {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessel-bench-art-" + std::to_string(getpid()));
    std::filesystem::path file = Platform::Art::ArtCache::FileIn(dir);
    Prepared() {
      auto assets = Tessel::GameScenes::LoadAssets(kConfig, {540, 960}, file);
      Platform::Engine::Scene scene("Bench");
      BuildGameHud(scene, assets);
      assets.storeArt();
      scene.DestroyAll();
    }
    ~Prepared() { std::filesystem::remove_all(dir); }
  };
  static const Prepared prepared;
  return prepared.file;
}

// A launch's reading of the art from the cache (warm in the system's file cache), alone and with the
// game scene's display built from it.
void LoadFromArtCache(benchmark::State& state, bool hud) {
  Platform::Log::SetLevel(Platform::LogLevel::Off);
  const auto file = ArtCacheFile();
  for (auto _ : state) {
    Tessel::HudShapes::ClearCache();
    auto assets = Tessel::GameScenes::LoadAssets(kConfig, {540, 960}, file);
    if (hud) {
      Platform::Engine::Scene scene("Bench");
      BuildGameHud(scene, assets);
      scene.DestroyAll();
    }
    benchmark::DoNotOptimize(assets);
  }
  state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
}
void BM_LoadAssetsFromArtCache(benchmark::State& state) { LoadFromArtCache(state, false); }
BENCHMARK(BM_LoadAssetsFromArtCache)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_LoadAssetsAndHudFromArtCache(benchmark::State& state) { LoadFromArtCache(state, true); }
BENCHMARK(BM_LoadAssetsAndHudFromArtCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
