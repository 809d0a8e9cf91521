#include "app/SimCommand.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/SignalHub.h"
#include "core/TypeName.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/DataFolderLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Journal.h"
#include "platform/json/ConfigError.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/random/RandomStreams.h"
#include "rules/BoardFile.h"
#include "rules/BoardGroups.h"
#include "rules/BoardSetup.h"
#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/LevelConfig.h"
#include "rules/SaveGameFormat.h"
#include "rules/SimActions.h"

namespace Tessel {
namespace {

namespace fs = std::filesystem;
using Json = Platform::Json::Value;

// Input that cannot be used, a file or an option; the message is the one line for stderr.
using InputError = Platform::Json::ConfigError;

fs::path DefaultLevelConfigPath() { return Platform::AssetsFolder() / LevelConfig::kAssetPath; }

// Events as JSON lines: {"event": "<class>", <its public fields>}.
struct FieldWriter {
  Json* json;

  static Json TileJson(const TileRef& tile) {
    if (!tile) return nullptr;
    Json t = Json::object();
    t["id"] = tile->id;
    t["typeId"] = tile->typeId;
    t["pos"] = Json{{"col", tile->pos.col}, {"row", tile->pos.row}};
    return t;
  }
  void operator()(const char* key, const TileRef& tile) { (*json)[key] = TileJson(tile); }
  void operator()(const char* key, const std::vector<TileRef>& tiles) {
    Json list = Json::array();
    for (const auto& t : tiles) list.push_back(TileJson(t));
    (*json)[key] = std::move(list);
  }
  void operator()(const char* key, PowerupType type) { (*json)[key] = static_cast<int>(type); }
  void operator()(const char* key, int value) { (*json)[key] = value; }
  void operator()(const char* key, bool value) { (*json)[key] = value; }
};

void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

template <typename E>
class EventPrinter final : public GameCore::EventHandler<E> {
 protected:
  void Handle(const E& event) override {
    Json line = Json::object();
    line["event"] = GameCore::TypeName(typeid(E));
    FieldWriter writer{&line};
    E::VisitFields(event, writer);
    WriteLine(line.dump());
  }
};

// Stands in for the unlock popup: closing it acknowledges the unlock, as a player would.
class UnlockAcknowledger final : public GameCore::EventHandler<UnlockItemEvent> {
 public:
  explicit UnlockAcknowledger(UserData& user) : _user(user) {}

 protected:
  void Handle(const UnlockItemEvent& event) override {
    _user.powerupUnlocked[event.type] = true;
    _user.Save(true);
  }

 private:
  UserData& _user;
};

template <typename... E>
void RegisterPrinters(GameCore::IGameHub& hub) {
  (hub.Register(std::make_shared<EventPrinter<E>>()), ...);
}

void RegisterAllPrinters(GameCore::IGameHub& hub) {
  RegisterPrinters<TapOnTileEvent, UpdateScoreDescriptionEvent, DestroyTilesEvent, UpdateScoreEvent,
                   MoveTilesEvent, StageClearEvent, CalculateBonusScoreEvent, EndGameEvent, NewStateEvent,
                   NewGameEvent, UpdateStageEvent, UpdateMatchRecordEvent, UnlockItemEvent,
                   UpdatePowerupStateEvent, ShowChestEvent, ShowRandomGiftEvent, UpdateCoinEvent,
                   ChangeColorPowerupEvent, ShuffleBoardPowerupEvent, RocketPowerupEvent, BombPowerupEvent>(
      hub);
}

// The rules and what they use, over a data folder of the run's own. A run that
// saves into a --data-dir holds it as a game does; one that only reads it takes no lock.
class SimWorld {
 public:
  enum class Use { Reads, Writes };

  SimWorld(const SimOptions& options, LevelConfig levels, Use use)
      : streams(options.seed.value_or(Platform::RandomStreams::FreshSeed())) {
    if (options.dataDir.empty()) {
      std::string pattern = (fs::temp_directory_path() / "tessel-sim-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
      _dir = pattern;
      _ownDir = true;
    } else {
      _dir = options.dataDir;
    }
    Platform::DataFolder::Set(_dir);
    if (!_ownDir && use == Use::Writes) {
      _lock.emplace(Platform::DataFolderLock::Take(_dir));
      if (_lock->GetState() == Platform::DataFolderLock::State::Busy)
        throw std::runtime_error(
            fmt::format("{} ({})", Platform::DataFolderLock::kBusyMessage, _dir.string()));
      if (_lock->GetState() == Platform::DataFolderLock::State::Unavailable)
        Platform::Log::Warning("The data folder is not kept from a second Tessel: {}", _lock->Problem());
    }

    Platform::Journal::Recover(_dir);
    _system = std::make_shared<DataSystem>(_dir);
    _system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    // A tool run survives no power cut worth waiting for.
    _system->SetSyncWrites(false);
    _system->Load();
    RuleContext rules;
    rules.levels = std::make_shared<const LevelConfig>(std::move(levels));
    rules.records = _system;
    rules.wallet = std::make_shared<Wallet>(*_system->Get<UserData>());
    rules.random = streams.rules.get();
    rules.store = std::make_shared<FolderFileStore>(_dir, Platform::BackgroundWriter::Shared());
    RegisterRuleExecutors(hub, std::move(rules));
  }

  ~SimWorld() {
    Platform::BackgroundWriter::Shared().Flush();
    if (_ownDir) {
      std::error_code error;
      fs::remove_all(_dir, error);
    }
  }

  UserData& User() { return *_system->Get<UserData>(); }
  void KeepRecordsInMemory() { _system->SetInMemoryOnly(true); }
  MainGameData& Data() { return *hub.GameData(); }

  Platform::RandomStreams streams;
  GameCore::GameHub<MainGameData> hub;

 private:
  fs::path _dir;
  bool _ownDir = false;
  std::optional<Platform::DataFolderLock> _lock;
  std::shared_ptr<DataSystem> _system;
};

LevelConfig LoadLevels(const SimOptions& options) {
  const fs::path path =
      options.levelConfig.empty() ? DefaultLevelConfigPath() : fs::path(options.levelConfig);
  return LevelConfig::Load(path);
}

GameCore::RequestPtr MakeRequest(const SimAction& action, MainGameData& data) {
  switch (action.kind) {
    case SimAction::Kind::Tap:
      return std::make_shared<TapOnTileAction>(action.pos);
    case SimAction::Kind::Rocket:
      return std::make_shared<RocketPowerupCommand>(action.pos);
    case SimAction::Kind::Bomb:
      return std::make_shared<BombPowerupCommand>(action.pos);
    case SimAction::Kind::Shuffle:
      return std::make_shared<ShuffleBoardPowerupCommand>(action.pos);
    case SimAction::Kind::ChangeColor:
      return std::make_shared<ChangeColorPowerupCommand>(action.pos, action.newTypeId);
    case SimAction::Kind::Continue:
      // The lost-stage continue: back to the stage's starting score, then the stage again.
      data.score = data.lastScore;
      return std::make_shared<NewStateCommand>(false);
  }
  return nullptr;
}

int RunReplay(const SimOptions& options) {
  if (options.mode != "single" && options.mode != "two")
    throw InputError(fmt::format("--mode: expected \"single\" or \"two\", found \"{}\"", options.mode));
  LevelConfig levels = LoadLevels(options);
  const std::vector<SimAction> actions = ReadSimActions(options.actions);
  std::optional<BoardSetup::ColourGrid> board;
  if (!options.board.empty()) board = ReadBoardFile(options.board);

  SimWorld world(options, std::move(levels), SimWorld::Use::Writes);
  world.User().isSingleTap = options.mode == "single";
  world.User().Save(true);
  RegisterAllPrinters(world.hub);

  auto settings = std::make_shared<SerializerSettings>();
  world.hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  world.hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  world.hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, SaveGameFormat::kFileName, true));
  world.hub.EnqueueEndTurn(std::make_shared<LogBoardAction>());
  world.hub.Process(std::make_shared<NewGameAction>());
  if (board) {
    BoardSetup::Fill(world.Data(), *board);
    // The board stands for a match the game restored, which draws nothing before the first tap: the
    // deal's draws are taken back, so that the same seed deals the same next boards in both.
    world.streams.Reseed(world.streams.Seed());
  }

  for (const SimAction& action : actions) {
    const auto result = world.hub.Process(MakeRequest(action, world.Data()));
    WriteLine(Json{{"result", {{"isValid", result.isValid}}}}.dump());
  }
  WriteLine("{\"final\":" + SaveGameFormat::Serialize(world.Data(), *settings) + "}");
  std::fflush(stdout);
  return 0;
}

// Greedy takes the largest group, ties to the first found column by column; random takes any
// group, all equally likely.
std::optional<TilePos> ChooseGroup(const MainGameData& data, bool greedy, Platform::IRandom& random) {
  if (greedy) {
    const auto best = BoardGroups::Largest(data);
    return best ? std::optional<TilePos>(best->first) : std::nullopt;
  }
  const auto groups = BoardGroups::FindAll(data);
  if (groups.empty()) return std::nullopt;
  return groups[random.Range(0, static_cast<int>(groups.size()))].first;
}

int RunMatches(const SimOptions& options) {
  if (*options.matches < 1)
    throw InputError(fmt::format("--matches: expected 1 or more, found {}", *options.matches));
  if (options.policy != "greedy" && options.policy != "random")
    throw InputError(
        fmt::format("--policy: expected \"greedy\" or \"random\", found \"{}\"", options.policy));
  const bool greedy = options.policy == "greedy";
  SimWorld world(options, LoadLevels(options), SimWorld::Use::Reads);
  world.User().isSingleTap = true;
  world.hub.Register(std::make_shared<UnlockAcknowledger>(world.User()));
  // Saving and logging every turn would measure the disk, not the rules; the player record stays in
  // memory, so a --data-dir is only read and the run needs no lock on it.
  world.KeepRecordsInMemory();
  world.hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  world.hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());

  std::map<int, int> stages;
  long long turns = 0, totalScore = 0;
  int maxScore = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int m = 0; m < *options.matches; ++m) {
    world.hub.Process(std::make_shared<NewGameAction>());
    while (world.Data().GameState() != GameCore::GameState::Ended) {
      const auto cell = ChooseGroup(world.Data(), greedy, *world.streams.bot);
      // Cannot happen after a finished turn: a board without a group ends the stage at once.
      if (!cell) throw std::logic_error("a board without groups is still in play");
      world.hub.Process(std::make_shared<TapOnTileAction>(*cell));
      ++turns;
    }
    ++stages[world.Data().stage];
    totalScore += world.Data().score;
    maxScore = std::max(maxScore, world.Data().score);
    GameCore::SignalHub::ClearAll();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Json histogram = Json::object();
  for (auto [stage, count] : stages) histogram[std::to_string(stage)] = count;
  Json summary = Json::object();
  summary["matches"] = *options.matches;
  summary["policy"] = options.policy;
  if (options.seed) summary["seed"] = *options.seed;
  summary["stageReached"] = std::move(histogram);
  summary["meanScore"] = static_cast<double>(totalScore) / *options.matches;
  summary["maxScore"] = maxScore;
  summary["turns"] = turns;
  summary["turnsPerSecond"] = seconds > 0 ? static_cast<double>(turns) / seconds : 0.0;
  WriteLine(summary.dump());
  std::fflush(stdout);
  return 0;
}

}  // namespace

CLI::App* AddSimCommand(CLI::App& app, SimOptions& options) {
  CLI::App* sim = app.add_subcommand("sim", "Run the board rules without the engine (replays, tuning, bots)");
  sim->add_option("--data-dir", options.dataDir, "Data folder (default: a new temporary folder)");
  sim->add_option("--level-config", options.levelConfig, "Stage tuning file (default: the shipped one)");
  sim->add_option("--seed", options.seed,
                  "Seed of the random streams: the rules deal as the game's --seed N does");
  sim->add_option("--log-level", options.logLevel, "debug, info, warning, error or off (default: warning)");
  sim->add_option("--actions", options.actions, "JSON array of actions to replay");
  sim->add_option("--board", options.board, "JSON {\"tiles\": ...} replacing the dealt board");
  sim->add_option("--mode", options.mode, "single or two (taps to remove a group)");
  sim->add_option("--matches", options.matches, "Play this many whole matches");
  sim->add_option("--policy", options.policy, "greedy or random");
  return sim;
}

int RunSimCommand(const SimOptions& options) {
  try {
    const auto level = Platform::Log::ParseLevel(options.logLevel);
    if (!level)
      throw InputError(fmt::format("--log-level: expected debug, info, warning, error or off, found \"{}\"",
                                   options.logLevel));
    Platform::Log::SetLevel(*level);
    if (options.actions.empty() == !options.matches.has_value())
      throw InputError("sim: expected exactly one of --actions FILE or --matches M");
    if (options.matches && (!options.board.empty()))
      throw InputError("--board: expected only with --actions");
    return options.matches ? RunMatches(options) : RunReplay(options);
  } catch (const InputError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "sim failed: %s\n", error.what());
    return 1;
  }
}

}  // namespace Tessel
