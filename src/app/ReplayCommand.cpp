#include "app/ReplayCommand.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "core/SignalHub.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "rules/GameExecutors.h"
#include "rules/LevelConfig.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "rules/Wallet.h"

namespace Tessel {
namespace {

namespace fs = std::filesystem;

// The replay's saves, kept in memory: the run leaves nothing behind.
class MemoryFileStore final : public IFileStore {
 public:
  bool Exists(const std::string& name) const override { return _files.count(name) != 0; }
  std::optional<std::string> Read(const std::string& name) const override {
    const auto it = _files.find(name);
    if (it == _files.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, std::string text) override { _files[name] = std::move(text); }
  void Delete(const std::string& name) override { _files.erase(name); }
  void SetAside(const std::string& name, std::string_view) override { _files.erase(name); }

 private:
  std::map<std::string, std::string> _files;
};

// The rules as the game runs them, over a player record in memory set as the replay started.
class ReplayWorld {
 public:
  explicit ReplayWorld(const MatchReplay& replay) {
    std::string pattern = (fs::temp_directory_path() / "tessel-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    _dir = pattern;
    Platform::DataFolder::Set(_dir);
    _system = std::make_shared<DataSystem>(_dir);
    _system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    _system->SetInMemoryOnly(true);
    _system->Load();
    UserData& user = *_system->Get<UserData>();
    // A recorded removal is one tap.
    user.isSingleTap = true;
    user.unlockedRandomGift = replay.unlockedRandomGift;
    user.powerupUnlocked = replay.unlocked;
    user.powerupQuantities = replay.stock;
    wallet = std::make_shared<Wallet>(user);

    RuleContext rules;
    rules.levels = std::make_shared<const LevelConfig>(LevelConfig::Parse(replay.levels, "replay"));
    rules.records = _system;
    rules.wallet = wallet;
    rules.random = &random;
    rules.store = store;
    if (replay.dailyDay != 0) rules.dailyDay = replay.dailyDay;
    RegisterRuleExecutors(hub, std::move(rules));
    // The game's end of turn, in its order: the gift's draw comes before the save.
    auto settings = std::make_shared<SerializerSettings>();
    hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
    hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
    hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, SaveGameFormat::kFileName, false));
  }

  ~ReplayWorld() {
    GameCore::SignalHub::ClearAll();
    std::error_code error;
    fs::remove_all(_dir, error);
  }

  Platform::SeededRandom random{1};
  std::shared_ptr<MemoryFileStore> store = std::make_shared<MemoryFileStore>();
  std::shared_ptr<Wallet> wallet;
  GameCore::GameHub<MainGameData> hub;

 private:
  fs::path _dir;
  std::shared_ptr<DataSystem> _system;
};

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

CLI::App* AddReplayCommand(CLI::App& app, ReplayOptions& options) {
  CLI::App* replay = app.add_subcommand(
      "replay", "Play a match's replay again: on the rules alone, or on screen with --headless");
  replay->add_option("file", options.file, "The replay (SaveGame.replay in the data folder, or a saved copy)")
      ->required();
  replay->add_option("--out", options.out, "Write the saved match the replay ends with into this file");
  replay->add_option("--log-level", options.logLevel,
                     "debug, info, warning, error or off (default: warning)");
  // --headless, --screenshot, --size ... are the game's own options.
  replay->fallthrough();
  return replay;
}

std::optional<MatchReplay> ReadReplayFile(const std::string& file, std::string& error) {
  const auto read = Platform::ReadFileWithin(file, ReplayFormat::kMaxBytes);
  if (!read.bytes) {
    error = fmt::format("{}: cannot be read: expected a regular file of at most {} bytes ({})", file,
                        ReplayFormat::kMaxBytes, read.description);
    return std::nullopt;
  }
  try {
    return ReplayFormat::Parse(*read.bytes);
  } catch (const ReplayError& refused) {
    error = fmt::format("{}: {}", file, refused.what());
    return std::nullopt;
  }
}

ReplayOutcome PlayReplay(const MatchReplay& replay) {
  ReplayWorld world(replay);
  ReplayPlayback::Begin(world.hub, replay, world.random);
  ReplayOutcome outcome;
  outcome.saved = replay.start;
  for (std::size_t i = 0; i < replay.inputs.size(); ++i) {
    const ReplayInput& input = replay.inputs[i];
    const int turn = world.hub.GameData()->Version();
    if (!ReplayPlayback::Apply(world.hub, input, *world.wallet, world.random, outcome.saved)) {
      outcome.broken = input.kind == ReplayInput::Kind::Resume || turn == input.turn
                           ? fmt::format("input {} ({} at turn {}) does not follow: the rules refused it", i,
                                         KindName(input.kind), input.turn)
                           : fmt::format("input {} ({} at turn {}) does not follow: the match is at turn {}",
                                         i, KindName(input.kind), input.turn, turn);
      break;
    }
    if (auto saved = world.store->Read(SaveGameFormat::kFileName)) outcome.saved = std::move(*saved);
  }
  const MainGameData& data = *world.hub.GameData();
  outcome.stage = data.stage;
  outcome.score = data.score;
  outcome.board = SaveGameFormat::BoardText(data);
  outcome.matches = !outcome.broken && ReplayFormat::Hash(outcome.saved) == replay.end;
  return outcome;
}

bool PrepareReplayFolder(const fs::path& folder, const MatchReplay& replay, std::string& error) {
  std::error_code code;
  if (fs::exists(folder, code) && !fs::is_empty(folder, code)) {
    error =
        fmt::format("--data-dir {}: expected a new or empty folder for a replay on screen", folder.string());
    return false;
  }
  if (replay.dailyDay != 0) {
    error = "the replay is of a daily board: it plays on the rules alone only";
    return false;
  }
  // The scene plays with the shipped tuning; another one would deal other stages.
  if (LevelConfig::Load(Platform::AssetsFolder() / LevelConfig::kAssetPath).ToJsonText() != replay.levels) {
    error =
        "the replay was played with other stage tuning than this game's: it plays on the rules alone only";
    return false;
  }
  if (!Platform::CreateFolders(folder) ||
      !Platform::SetFile(folder / SaveGameFormat::kFileName, replay.start, false, false)) {
    error = fmt::format("--data-dir {}: cannot be written", folder.string());
    return false;
  }
  {
    Platform::SqlitePreferenceStore prefs(folder / Platform::SqlitePreferenceStore::kFileName);
    prefs.SetInt("GDPR_Consent", 1);
    prefs.Flush();
  }
  DataSystem system(folder);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  UserData& user = *system.Get<UserData>();
  user.receiveWelcomeGift = true;
  user.isSingleTap = true;
  user.unlockedRandomGift = replay.unlockedRandomGift;
  user.powerupUnlocked = replay.unlocked;
  user.powerupQuantities = replay.stock;
  user.Save(false);
  Platform::BackgroundWriter::Shared().Flush();
  return true;
}

int RunReplayCommand(const ReplayOptions& options) {
  const auto level = Platform::Log::ParseLevel(options.logLevel);
  if (!level) {
    std::fprintf(stderr, "--log-level: expected debug, info, warning, error or off, found \"%s\"\n",
                 options.logLevel.c_str());
    return 2;
  }
  Platform::Log::SetLevel(*level);
  std::string error;
  const auto replay = ReadReplayFile(options.file, error);
  if (!replay) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  try {
    const ReplayOutcome outcome = PlayReplay(*replay);
    Print(fmt::format("stage {}, score {}\n{}\n", outcome.stage + 1, outcome.score, outcome.board));
    if (outcome.broken) Print(*outcome.broken + "\n");
    Print(outcome.matches ? "matches the saved match\n" : "differs from the saved match\n");
    std::fflush(stdout);
    if (!options.out.empty() && !Platform::SetFile(options.out, outcome.saved, false, false)) {
      std::fprintf(stderr, "replay: cannot write %s\n", options.out.c_str());
      return 1;
    }
    return outcome.matches ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "replay failed: %s\n", failure.what());
    return 1;
  }
}

}  // namespace Tessel
