// The game scene against the frame budget: its busiest frame (a new board falling in, 100 tiles
// moving, the intro sliding out) at 1080 x 1920 on the software renderer, and the time from process
// start to the first frame of the game scene.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "compose/GameScenes.h"
#include "core/Frame.h"
#include "core/Runner.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "platform/engine/Engine.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/random/RandomStreams.h"
#include "scene/PowerupHandlers.h"
#include "scene/SceneNames.h"
#include "scene/StageHandlers.h"
#include "services/PlayerData.h"

namespace {

namespace Eng = Platform::Engine;
namespace fs = std::filesystem;

constexpr float kDt = 1.f / 60;
// The rows drop from 3.0 s after the board is dealt and the last lands at about 4.7 s.
constexpr float kFallStart = 3.0f;
constexpr float kFallEnd = 4.7f;

const Tessel::GameScenes::SceneAssets& Assets() {
  static const auto assets =
      Tessel::GameScenes::LoadAssets(fs::path(TESSEL_SOURCE_DIR) / "assets" / "config", {1080, 1920});
  return assets;
}

void BM_BusiestGameFrame(benchmark::State& state) {
  Platform::Log::SetLevel(Platform::LogLevel::Warning);
  const fs::path dir = fs::temp_directory_path() / ("tessel-bench-scene-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Platform::DataFolder::Set(dir);
  auto system = std::make_shared<Tessel::DataSystem>(dir);
  system->SetDataSerializer(std::make_shared<Tessel::JsonDataSerializer>());
  system->Load();
  Tessel::InstallPlayerData(system);
  {
    Eng::EngineOptions o;
    o.headless = true;
    o.width = 1080;
    o.height = 1920;
    Eng::Engine engine(o);
    if (!engine.Init()) {
      state.SkipWithError("no renderer");
      return;
    }
    engine.hooks.begin = [](float dt) { GameCore::Frame::Begin(dt); };
    engine.hooks.update = [] { GameCore::Frame::Run(GameCore::FramePhase::Update); };
    engine.hooks.lateUpdate = [] { GameCore::Frame::Run(GameCore::FramePhase::LateUpdate); };
    engine.hooks.endOfFrame = [] { GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame); };
    GameCore::Runner::InitRunner();
    // The scene as the game runs it, with the stage and powerup presentation.
    Tessel::RegisterStageHandlers();
    Tessel::RegisterPowerupHandlers();
    Platform::RandomStreams streams(1);
    Tessel::GameScenes::Register(engine, Assets(), streams);

    float t = kFallEnd;
    for (auto _ : state) {
      if (t >= kFallEnd) {
        state.PauseTiming();
        // A fresh match each time: the saved one would come back with the same falling board.
        fs::remove(dir / "SaveGame.data");
        engine.LoadSceneNow(Tessel::GameScenes::kMainGame);
        for (t = 0; t < kFallStart; t += kDt) engine.Step(kDt);
        state.ResumeTiming();
      }
      engine.Step(kDt);
      t += kDt;
    }
    state.counters["budget_ms"] = 16.7;
  }
  GameCore::Runner::ResetForTests();
  Tessel::InstallPlayerData(nullptr);
  fs::remove_all(dir);
}
BENCHMARK(BM_BusiestGameFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole process: start, data system, configuration, art, the game scene built, its first frame
// (update and render), and the exit.
void BM_ProcessStartToFirstGameFrame(benchmark::State& state) {
  // $TESSEL_BINARY, else the game built beside this program.
  const char* env = std::getenv("TESSEL_BINARY");
  const fs::path binary =
      env ? fs::path(env) : fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "tessel";
  const fs::path dir = fs::temp_directory_path() / ("tessel-bench-start-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string command = "'" + binary.string() +
                              "' --headless --dev --log-level off --frames 1 --scene MainGame --data-dir '" +
                              dir.string() + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the game did not run");
      break;
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ProcessStartToFirstGameFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
