#include <fmt/format.h>

#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "console/ConsoleContext.h"
#include "core/Locator.h"
#include "persistence/MemCache.h"
#include "persistence/UserData.h"
#include "platform/engine/Engine.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/json/ConfigError.h"
#include "rules/BoardFile.h"
#include "rules/EndStageCommand.h"
#include "rules/GameRequests.h"
#include "rules/LevelConfig.h"
#include "rules/LoadBoardCommand.h"
#include "rules/MatchReplay.h"
#include "scene/MainGameController.h"
#include "scene/SceneNames.h"

namespace Tessel::Console {

namespace {

// Also keeps the stage small enough for the cast to int below.
constexpr long long kMaxStage = 100000;

// Null without an engine, without a controller in the active scene, or while the controller has no
// Hub, so callers can use Hub() once this returns a controller.
MainGameController* RunningMatch(ConsoleContext& context) {
  MainGameController* controller =
      context.engine ? GameScenes::FindController(context.engine->ActiveScene()) : nullptr;
  return controller && controller->Hub() ? controller : nullptr;
}

const Reply kNoMatch = Reply::Error("no match is running; start one with stage N or scene MainGame");
// A player can not act during an animation either.
const Reply kBusy = Reply::Error("the board is busy with an animation; try again when it ends");
const Reply kInTutorial = Reply::Error("a powerup tutorial is running; finish it first");

// The stage of the running match ends through the rules, as its last tap would end it.
Reply EndStage(ConsoleContext& context, bool clear) {
  MainGameController* controller = RunningMatch(context);
  auto levels = GameCore::Locator<LevelConfig>::Instance();
  if (!controller || !levels) return kNoMatch;
  const MainGameData& data = *controller->Hub()->GameData();
  // Asked before the command is sent, so that the reply can give the rules' own reason; the check
  // on Process below yields just a general message.
  if (auto refusal = EndStageCommandExecutor::Refusal(data, *levels, clear)) return Reply::Error(*refusal);
  if (controller->SharedData()->lockTouch) return kBusy;
  // The tutorial's tip and dimmed board would stay over the next stage.
  if (controller->SharedData()->isInTutorial) return kInTutorial;
  if (!controller->Hub()->Process(std::make_shared<EndStageCommand>(clear)).isValid)
    return Reply::Error("the rules refused to end the stage");
  return Reply::Done(clear ? "stage cleared" : "stage lost");
}

// The file is read only after the match is known to be ready, and the board changes only through
// Process, so a file that can not be read leaves the match as it was.
Reply LoadBoard(ConsoleContext& context, const std::string& file) {
  MainGameController* controller = RunningMatch(context);
  if (!controller) return kNoMatch;
  if (controller->Hub()->GameData()->GameState() != GameCore::GameState::Playing)
    return Reply::Error("no stage is being played");
  if (controller->SharedData()->lockTouch) return kBusy;
  BoardSetup::ColourGrid colours;
  // Only a ConfigError becomes a reply; other exceptions go on to the caller.
  try {
    colours = ReadBoardFile(file);
  } catch (const Platform::Json::ConfigError& e) {
    return Reply::Error(e.what());
  }
  if (!controller->Hub()->Process(std::make_shared<LoadBoardCommand>(colours)).isValid)
    return Reply::Error("the rules refused the board");
  return Reply::Done(fmt::format("board {} loaded", file));
}

// The replay's file in the data folder: never the match's own.
std::optional<std::string> ReplayFileName(const std::string& name) {
  if (!IsPlainName(name)) return std::nullopt;
  constexpr std::string_view kExtension = ".replay";
  const bool named = name.size() >= kExtension.size() &&
                     name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
  std::string file = named ? name : name + std::string(kExtension);
  if (file == ReplayFormat::kFileName) return std::nullopt;
  return file;
}

Reply SaveReplay(ConsoleContext& context, const std::string& name) {
  MainGameController* controller = RunningMatch(context);
  if (!controller) return kNoMatch;
  const auto file = ReplayFileName(name);
  if (!file)
    return Reply::Error(fmt::format("'{}' is not a plain file name (letters, digits, . _ -) other than {}",
                                    name, ReplayFormat::kFileName));
  const auto& replay = controller->Replay().Current();
  if (!replay) return Reply::Error("the match has no replay yet: it has not been saved");
  const auto path = Platform::DataFolder::Get() / *file;
  Platform::BackgroundWriter::Shared().Write(path, ReplayFormat::Serialize(*replay));
  return Reply::Done(fmt::format("replay written to {}", path.string()));
}

}  // namespace

void AddMatchCommands(CommandRegistry& registry, ConsoleContext& context) {
  registry.Add(
      {"stage", "N", "start a new match at stage N, with the score that reached it", 1, 1,
       [&context](const Args& a) {
         auto n = ParseWhole(a[0], 1, kMaxStage);
         if (!n) return Reply::Error(fmt::format("expected a stage from 1 to {}, got '{}'", kMaxStage, a[0]));
         auto levels = GameCore::Locator<LevelConfig>::Instance();
         if (!levels || !context.engine) return Reply::Error("the level tuning is not loaded");
         const int stage = static_cast<int>(*n) - 1;
         // The score a player has who just reached the stage's start.
         const int score = stage > 0 ? levels->GetTargetPoint(stage - 1) : 0;
         // The game scene starts a match from the memory cache as it continues a stored one.
         MemCache::Set("custom_game", std::make_shared<CustomGame>(CustomGame{{stage, score, false}, 0}),
                       MemCache::kInfinity);
         context.engine->LoadScene(GameScenes::kMainGame);
         return Reply::Done(fmt::format("new match at stage {} with {} points", *n, score));
       }});

  registry.Add({"win", "", "end the current stage as a clear", 0, 0,
                [&context](const Args&) { return EndStage(context, true); }});
  registry.Add({"lose", "", "end the current stage as a loss", 0, 0,
                [&context](const Args&) { return EndStage(context, false); }});

  registry.Add({"board", "FILE", "load a board file (the format of tessel sim --board) into the match", 1, 1,
                [&context](const Args& a) { return LoadBoard(context, a[0]); }});

  registry.Add({"replay", "save NAME", "write the match's replay into the data folder as NAME.replay", 2, 2,
                [&context](const Args& a) {
                  if (a[0] != "save")
                    return Reply::Error(fmt::format("expected 'save NAME', got '{}'", a[0]));
                  return SaveReplay(context, a[1]);
                }});

  registry.Add({"seed", "N", "seed the random streams (the next boards, gifts and shuffles)", 1, 1,
                [&context](const Args& a) {
                  if (!context.reseed) return Reply::Error("this run has no random streams to seed");
                  auto n = ParseWhole(a[0], 0, std::numeric_limits<long long>::max());
                  if (!n) return Reply::Error(fmt::format("expected a whole number from 0, got '{}'", a[0]));
                  context.reseed(static_cast<std::uint64_t>(*n));
                  // The stream moved under the match: its replay starts again from its next save.
                  if (MainGameController* controller = RunningMatch(context)) controller->RestartReplay();
                  return Reply::Done(fmt::format("random streams seeded with {}", *n));
                }});
}

}  // namespace Tessel::Console
