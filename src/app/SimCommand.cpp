#include "app/SimCommand.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/SignalHub.h"
#include "core/TypeName.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/art/Png.h"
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
#include "rules/Wallet.h"
#include "sim/Policies.h"
#include "sim/ReportChart.h"
#include "sim/TuningReport.h"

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
    // An empty reference becomes JSON null, so the key stays present and a list of tiles keeps its
    // length and positions.
    if (!tile) return nullptr;
    Json t = Json::object();
    t["id"] = tile->id;
    t["typeId"] = tile->typeId;
    t["pos"] = Json{{"col", tile->pos.col}, {"row", tile->pos.row}};
    return t;
  }
  // The overloads let the compiler pick the conversion for each field that VisitFields hands over.
  // An event with a field type that fits none of them needs a new overload here.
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

// One handler type per event class. Handle writes the class name first and leaves the fields to
// the event's own VisitFields, so a new field is printed once VisitFields passes it on.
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

  SimWorld(const SimOptions& options, std::uint64_t seed, LevelConfig levels, Use use) : streams(seed) {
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

// Turns one action into the request the hub takes. Continue also changes the data right here,
// before its request is processed: with lastScore 1000 and score 1400, the stage starts again from
// 1000. A kind outside these cases gives null.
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

  SimWorld world(options, options.seed.value_or(Platform::RandomStreams::FreshSeed()), std::move(levels),
                 SimWorld::Use::Writes);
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

// A match of the tuning form: a new player on its own seed, so that a match plays the same in any
// shard and replays with --actions and that seed.
struct PlayedMatch {
  Sim::MatchResult result;
  std::vector<SimAction> actions;
  std::string final;
};

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int UnlockedStock(UserData& user, Wallet& wallet, PowerupType type) {
  return user.powerupUnlocked[type] ? wallet.Stock(type) : 0;
}

PlayedMatch PlayMatch(const SimOptions& options, const LevelConfig& levels, Sim::PolicyKind kind,
                      std::uint64_t seed) {
  SimWorld world(options, seed, levels, SimWorld::Use::Reads);
  world.User().isSingleTap = true;
  world.hub.Register(std::make_shared<UnlockAcknowledger>(world.User()));
  // Saving and logging every turn would measure the disk, not the rules; the player record stays in
  // memory, so a --data-dir is only read and the run needs no lock on it.
  world.KeepRecordsInMemory();
  world.hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  world.hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  Wallet wallet(world.User());

  Sim::PolicyOptions policy;
  policy.kind = kind;
  policy.seed = world.streams.bot->Next();
  policy.budgetMs = options.budgetMs;
  policy.threads =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  policy.powerups = !options.noPowerups;
  const auto bot = Sim::MakePolicy(policy);

  PlayedMatch played;
  Sim::MatchResult& result = played.result;
  result.policy = std::string(Sim::PolicyName(kind));
  result.seed = seed;
  world.hub.Process(std::make_shared<NewGameAction>());
  int stage = -1;
  double cpu = 0;
  while (world.Data().GameState() != GameCore::GameState::Ended && world.Data().stage < Sim::kStageCap) {
    MainGameData& data = world.Data();
    if (data.stage != stage) {
      stage = data.stage;
      if (data.score >= levels.GetTargetPoint(stage)) result.startsMet.push_back(stage);
    }
    Sim::Turn turn;
    turn.match = &data;
    turn.rockets = UnlockedStock(world.User(), wallet, PowerupType::Rocket);
    turn.bombs = UnlockedStock(world.User(), wallet, PowerupType::Bomb);
    const double before = ProcessCpuSeconds();
    const auto move = bot->Choose(turn);
    cpu += ProcessCpuSeconds() - before;
    // Cannot happen after a finished turn: a board without a group ends the stage at once.
    if (!move) throw std::logic_error("a board without groups is still in play");
    SimAction action;
    action.pos = move->pos;
    action.kind = move->kind == Sim::Move::Kind::Rocket ? SimAction::Kind::Rocket
                  : move->kind == Sim::Move::Kind::Bomb ? SimAction::Kind::Bomb
                                                        : SimAction::Kind::Tap;
    const auto outcome = world.hub.Process(MakeRequest(action, data));
    if (!outcome.isValid)
      throw std::logic_error(fmt::format("the {} policy played a move the rules refuse: ({}, {}) on seed {}",
                                         result.policy, action.pos.col, action.pos.row, seed));
    played.actions.push_back(action);
    ++result.moves;
  }
  result.stage = world.Data().stage;
  result.score = world.Data().score;
  result.cpuSeconds = cpu;
  if (!options.record.empty()) played.final = SaveGameFormat::Serialize(world.Data(), SerializerSettings{});
  GameCore::SignalHub::ClearAll();
  return played;
}

Json ActionsJson(const std::vector<SimAction>& actions) {
  Json list = Json::array();
  for (const SimAction& a : actions) {
    const char* type = a.kind == SimAction::Kind::Rocket ? "rocket"
                       : a.kind == SimAction::Kind::Bomb ? "bomb"
                                                         : "tap";
    list.push_back(Json{{"type", type}, {"col", a.pos.col}, {"row", a.pos.row}});
  }
  return list;
}

void Record(const fs::path& folder, const PlayedMatch& match) {
  const std::string stem = fmt::format("{}-{}", match.result.policy, match.result.seed);
  if (!Platform::SetFile(folder / (stem + ".actions.json"), ActionsJson(match.actions).dump(), false,
                         false) ||
      !Platform::SetFile(folder / (stem + ".final.json"), match.final, false, false))
    throw std::runtime_error(fmt::format("cannot write the record of {} into {}", stem, folder.string()));
}

// A bar on stderr while a terminal watches it, redrawn as each match ends.
class Progress {
 public:
  explicit Progress(int total) : _total(total), _shown(::isatty(STDERR_FILENO) == 1), _start(Clock::now()) {}
  ~Progress() {
    if (_shown) std::fputs("\n", stderr);
  }
  void Step() {
    ++_done;
    if (!_shown) return;
    constexpr int kWidth = 30;
    const int filled = _done * kWidth / std::max(1, _total);
    const double spent = std::chrono::duration<double>(Clock::now() - _start).count();
    const double left = _done > 0 ? spent * (_total - _done) / _done : 0;
    std::fprintf(stderr, "\r[%s%s] %d/%d matches, %.0f s left   ", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), _done, _total, left);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  int _total;
  int _done = 0;
  bool _shown;
  Clock::time_point _start;
};

std::pair<int, int> ParseShard(const std::string& text) {
  int index = -1, count = 0;
  char slash = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &index, &slash, &count, &extra) != 3 || slash != '/' ||
      count < 1 || index < 0 || index >= count)
    throw InputError(fmt::format("--shard: expected I/N with 0 <= I < N, found \"{}\"", text));
  return {index, count};
}

// The report is made with the tuning the matches were played with, whatever the file says now.
void WriteReport(const fs::path& folder) {
  const Sim::Sweep sweep = Sim::ReadSweep(folder);
  const LevelConfig played = LevelConfig::Parse(sweep.header.levelConfig, (folder / "raw").string());
  const auto summaries = Sim::Summarize(sweep.results);
  const std::string md = Sim::MarkdownReport(sweep, summaries, played);
  if (!Platform::SetFile(folder / "report.md", md, false, false))
    throw std::runtime_error(fmt::format("cannot write {}", (folder / "report.md").string()));
  if (!Platform::Art::SavePng(Sim::StageChart(summaries, played), folder / "stage-reached.png"))
    throw std::runtime_error(fmt::format("cannot write {}", (folder / "stage-reached.png").string()));
  std::fwrite(md.data(), 1, md.size(), stdout);
  std::fflush(stdout);
}

int RunMatches(const SimOptions& options) {
  if (*options.matches < 1)
    throw InputError(fmt::format("--matches: expected 1 or more, found {}", *options.matches));
  if (options.budgetMs < 0)
    throw InputError(fmt::format("--budget-ms: expected 0 or more, found {}", options.budgetMs));
  if (options.jobs < 0) throw InputError(fmt::format("--jobs: expected 0 or more, found {}", options.jobs));
  std::vector<Sim::PolicyKind> policies;
  if (!options.report.empty()) {
    std::size_t from = 0;
    while (from <= options.policies.size()) {
      const std::size_t comma = std::min(options.policies.find(',', from), options.policies.size());
      const std::string name = options.policies.substr(from, comma - from);
      const auto kind = Sim::ParsePolicy(name);
      if (!kind || std::find(policies.begin(), policies.end(), *kind) != policies.end())
        throw InputError(fmt::format(
            "--policies: expected \"random\", \"greedy\" and \"search\", each at most once, found \"{}\"",
            options.policies));
      policies.push_back(*kind);
      from = comma + 1;
    }
  } else {
    const auto kind = Sim::ParsePolicy(options.policy);
    if (!kind)
      throw InputError(fmt::format("--policy: expected \"random\", \"greedy\" or \"search\", found \"{}\"",
                                   options.policy));
    policies = {*kind};
  }
  const auto [shardIndex, shardCount] = options.shard.empty() ? std::pair{0, 1} : ParseShard(options.shard);
  if (!options.shard.empty() && options.report.empty())
    throw InputError("--shard: expected only with --report DIR");
  if (!options.shard.empty() && !options.seed)
    throw InputError("--shard: expected with --seed N, which every shard of the sweep must share");
  if (!options.record.empty()) Platform::CreateFolders(options.record);

  const LevelConfig levels = LoadLevels(options);
  Sim::SweepHeader header;
  header.matches = *options.matches;
  header.seed = options.seed.value_or(Platform::RandomStreams::FreshSeed() >> 16);
  header.shardCount = shardCount;
  header.budgetMs = options.budgetMs;
  header.powerups = !options.noPowerups;
  header.levelConfig = levels.ToJsonText();
  const std::vector<std::uint64_t> seeds = Sim::ShardSeeds(header, shardIndex);

  std::vector<Sim::MatchResult> results;
  const auto start = std::chrono::steady_clock::now();
  {
    Progress progress(static_cast<int>(seeds.size() * policies.size()));
    for (Sim::PolicyKind kind : policies)
      for (std::uint64_t seed : seeds) {
        PlayedMatch match = PlayMatch(options, levels, kind, seed);
        if (!options.record.empty()) Record(options.record, match);
        results.push_back(std::move(match.result));
        progress.Step();
      }
  }

  if (!options.report.empty()) {
    const fs::path folder = options.report;
    Platform::CreateFolders(folder);
    Sim::WriteRaw(folder / Sim::RawFileName(shardIndex, shardCount), header, shardIndex, results);
    if (shardCount == 1) WriteReport(folder);
    return 0;
  }

  const auto summary = Sim::Summarize(results).front();
  std::map<int, int> stages;
  long long turns = 0, totalScore = 0;
  int maxScore = 0;
  for (const auto& r : results) {
    ++stages[r.stage];
    turns += r.moves;
    totalScore += r.score;
    maxScore = std::max(maxScore, r.score);
  }
  Json histogram = Json::object();
  for (auto [stage, count] : stages) histogram[std::to_string(stage)] = count;
  Json out = Json::object();
  out["matches"] = *options.matches;
  out["policy"] = options.policy;
  out["seed"] = header.seed;
  out["stageReached"] = std::move(histogram);
  out["meanScore"] = static_cast<double>(totalScore) / *options.matches;
  out["maxScore"] = maxScore;
  out["turns"] = turns;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out["turnsPerSecond"] = seconds > 0 ? static_cast<double>(turns) / seconds : 0.0;
  out["cpuPerMoveMs"] = summary.cpuPerMoveMs;
  WriteLine(out.dump());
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
  sim->add_option("--policy", options.policy, "random, greedy or search (default: greedy)");
  sim->add_option("--budget-ms", options.budgetMs, "The search's wall time per move (default: 5)");
  sim->add_option("--jobs", options.jobs, "Threads the search uses (default: every core)");
  sim->add_flag("--no-powerups", options.noPowerups,
                "The search taps only (by default it also uses the rockets and bombs a player holds)");
  sim->add_option("--policies", options.policies,
                  "The policies a report plays, comma separated (default: random,greedy,search)");
  sim->add_option("--record", options.record, "Write each match's actions and final board into this folder");
  sim->add_option("--shard", options.shard, "I/N: play only the matches m with m mod N == I (needs --seed)");
  sim->add_option("--report", options.report,
                  "With --matches: play random, greedy and search and write the report here; alone: merge "
                  "the shards' results found here into the report");
  return sim;
}

int RunSimCommand(const SimOptions& options) {
  try {
    const auto level = Platform::Log::ParseLevel(options.logLevel);
    if (!level)
      throw InputError(fmt::format("--log-level: expected debug, info, warning, error or off, found \"{}\"",
                                   options.logLevel));
    Platform::Log::SetLevel(*level);
    if (!options.matches && options.actions.empty() && !options.report.empty()) {
      WriteReport(options.report);
      return 0;
    }
    if (options.actions.empty() == !options.matches.has_value())
      throw InputError("sim: expected exactly one of --actions FILE, --matches M or --report DIR");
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
