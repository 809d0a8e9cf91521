// The board rules through the hub: a removal turn, whole greedy matches, and writing the saved match.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/SignalHub.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "rules/BoardGroups.h"
#include "rules/BoardSetup.h"
#include "rules/GameExecutors.h"
#include "rules/GameUtils.h"
#include "rules/LevelConfig.h"
#include "rules/SaveGameFormat.h"

namespace {

using namespace Tessel;

// Rules need a player record and the tuning table; both live in a folder of the run's own.
class World {
 public:
  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    _dir = pattern;
    Platform::Log::SetLevel(Platform::LogLevel::Off);
    _system = std::make_shared<DataSystem>(_dir);
    _system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    _system->SetSyncWrites(false);
    RuleContext rules;
    rules.levels = std::make_shared<const LevelConfig>(
        LevelConfig::Load(std::filesystem::path(TESSEL_SOURCE_DIR) / "assets" / LevelConfig::kAssetPath));
    rules.records = _system;
    rules.wallet = std::make_shared<Wallet>(*_system->Get<UserData>());
    rules.random = &_random;
    rules.store = std::make_shared<FolderFileStore>(_dir, Platform::BackgroundWriter::Shared());
    RegisterRuleExecutors(hub, std::move(rules));
    _system->Get<UserData>()->isSingleTap = true;
  }
  ~World() {
    Platform::BackgroundWriter::Shared().Flush();
    std::error_code error;
    std::filesystem::remove_all(_dir, error);
  }

  MainGameData& Data() { return *hub.GameData(); }

  GameCore::GameHub<MainGameData> hub;

 private:
  std::filesystem::path _dir;
  std::shared_ptr<DataSystem> _system;
  Platform::SeededRandom _random{42};
};

// No two neighbours share a colour, except a 2 x 3 block of colour 4 in the bottom left corner
// (the group tapped) and a pair of 4s at the top right (so the stage goes on).
BoardSetup::ColourGrid SixGroupBoard() {
  BoardSetup::ColourGrid grid;
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) grid[c][r] = (c + 2 * r) % 4;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) grid[c][r] = 4;
  grid[9][8] = grid[9][9] = 4;
  return grid;
}

void RemovalTurn(benchmark::State& state, bool saveAndLog) {
  World world;
  world.Data().SetGameState(GameCore::GameState::Playing);
  world.hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  if (saveAndLog) {
    auto settings = std::make_shared<SerializerSettings>();
    world.hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, "SaveGame.data", true));
    world.hub.EnqueueEndTurn(std::make_shared<LogBoardAction>());
  }
  const auto board = SixGroupBoard();
  for (auto _ : state) {
    state.PauseTiming();
    BoardSetup::Fill(world.Data(), board);
    world.Data().score = 0;
    world.Data().turn = 0;
    state.ResumeTiming();
    auto result = world.hub.Process(std::make_shared<TapOnTileAction>(TilePos(0, 0)));
    benchmark::DoNotOptimize(result);
  }
  if (world.Data().score != 180) state.SkipWithError("the turn did not remove the group of six");
}

void BM_RemovalTurn(benchmark::State& state) { RemovalTurn(state, false); }
BENCHMARK(BM_RemovalTurn);

// The same turn with the game scene's end-of-turn save and board log, as the main thread pays for them:
// the save is serialized here and written (fsync'd) by the background writer.
void BM_RemovalTurnWithSaveAndLog(benchmark::State& state) { RemovalTurn(state, true); }
BENCHMARK(BM_RemovalTurnWithSaveAndLog);

// Whole matches, always removing the largest group; the rate counter is turns per second.
void BM_GreedyMatch(benchmark::State& state) {
  World world;
  world.hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  std::int64_t turns = 0;
  for (auto _ : state) {
    world.hub.Process(std::make_shared<NewGameAction>());
    while (world.Data().GameState() != GameCore::GameState::Ended) {
      const auto group = BoardGroups::Largest(world.Data());
      if (!group) break;
      world.hub.Process(std::make_shared<TapOnTileAction>(group->first));
      ++turns;
    }
    GameCore::SignalHub::ClearAll();
  }
  state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GreedyMatch)->Unit(benchmark::kMillisecond);

void BM_SerializeSavedMatch(benchmark::State& state) {
  Platform::SeededRandom random(3);
  MainGameData data;
  GameUtils::RandomTiles(data, random);
  for (int colour = 0; colour < 5; ++colour) data.sprIndice[colour] = colour;
  data.SetGameState(GameCore::GameState::Playing);
  for (auto _ : state) {
    std::string text = SaveGameFormat::Serialize(data);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SerializeSavedMatch);

void BM_DeserializeSavedMatch(benchmark::State& state) {
  Platform::SeededRandom random(3);
  MainGameData data;
  GameUtils::RandomTiles(data, random);
  for (int colour = 0; colour < 5; ++colour) data.sprIndice[colour] = colour;
  data.SetGameState(GameCore::GameState::Playing);
  const std::string text = SaveGameFormat::Serialize(data);
  for (auto _ : state) {
    auto back = SaveGameFormat::Deserialize(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_DeserializeSavedMatch);

}  // namespace
