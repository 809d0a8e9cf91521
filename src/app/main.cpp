#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/AssetsCommand.h"
#include "app/PlayCommandLine.h"
#include "app/ReplayCommand.h"
#include "app/SimCommand.h"
#include "console/DevConsole.h"
#include "console/LogRing.h"
#include "platform/app/AppInfo.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A file-size limit then fails the write that passes it, which is handled as any failed write,
  // instead of killing the game.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // From the first line on, so that the console shows the start-up too.
  if (Platform::AppInfo::IsDebugBuild() || Platform::AppInfo::HasDevFlag(argc, argv))
    Tessel::Console::LogRing::AttachToLog();
  CLI::App app{"Tessel: a tile-popping puzzle game"};
  app.set_version_flag("--version", std::string(TESSEL_VERSION));
  std::string dataDir;
  std::string logLevel = "info";
  app.add_option("--data-dir", dataDir, "Folder for saved games, records, preferences and logs");
  app.add_option("--log-level", logLevel, "debug, info, warning, error or off");
  bool dev = false;
  app.add_flag("--dev", dev, "Development environment: more start-up logging");
  Tessel::PlayOptions play;
  Tessel::AddPlayOptions(app, play);
  Tessel::SimOptions sim;
  CLI::App* simCommand = Tessel::AddSimCommand(app, sim);
  Tessel::ReplayOptions replay;
  CLI::App* replayCommand = Tessel::AddReplayCommand(app, replay);
  std::string assetsOut;
  CLI::App* assetsCommand =
      app.add_subcommand("assets", "Export every generated image as PNG and sound as WAV");
  assetsCommand->add_option("--out", assetsOut, "Folder to write into")->required();
  CLI11_PARSE(app, argc, argv);

  // The rules alone: its own data folder and log level.
  if (*simCommand) return Tessel::RunSimCommand(sim);
  if (*replayCommand && !play.headless) return Tessel::RunReplayCommand(replay);

  auto level = Platform::Log::ParseLevel(logLevel);
  if (!level) {
    Platform::Log::Error("Unknown --log-level '{}': expected debug, info, warning, error or off", logLevel);
    return 2;
  }
  Platform::Log::SetLevel(*level);
  Platform::AppInfo::SetDevelopmentEnvironment(dev);
  if (*assetsCommand) return Tessel::RunAssetsCommand(assetsOut);

  // On screen, a replay plays in a folder of its own: a given empty one, or a temporary one.
  std::optional<std::filesystem::path> replayFolder;
  if (*replayCommand) {
    std::string error;
    auto recorded = Tessel::ReadReplayFile(replay.file, error);
    if (!recorded) {
      Platform::Log::Error("{}", error);
      return 2;
    }
    std::filesystem::path folder = dataDir;
    if (dataDir.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "tessel-replay-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) {
        Platform::Log::Error("replay: cannot create a temporary folder");
        return 1;
      }
      folder = pattern;
      replayFolder = folder;
    }
    if (!Tessel::PrepareReplayFolder(folder, *recorded, error)) {
      Platform::Log::Error("{}", error);
      return 2;
    }
    dataDir = folder.string();
    play.replay = std::make_shared<const Tessel::MatchReplay>(std::move(*recorded));
  }
  if (!dataDir.empty()) Platform::DataFolder::Set(dataDir);
  const int rc = Tessel::PlayInDataFolder(
      play,
      [](Platform::Engine::Engine& engine, std::function<void()> restart,
         std::function<void(std::uint64_t)> reseed) -> std::shared_ptr<void> {
        return Tessel::Console::DevConsole::Install(engine, std::move(restart), std::move(reseed));
      });
  if (replayFolder) {
    Platform::BackgroundWriter::Shared().Flush();
    std::error_code ignored;
    std::filesystem::remove_all(*replayFolder, ignored);
  }
  return rc;
}
