#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/AssetsCommand.h"
#include "app/PlayMode.h"
#include "app/SimCommand.h"
#include "console/LogRing.h"
#include "platform/app/AppInfo.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/DataFolderLock.h"
#include "platform/fs/FileSystem.h"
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
  std::string assetsOut;
  CLI::App* assetsCommand =
      app.add_subcommand("assets", "Export every generated image as PNG and sound as WAV");
  assetsCommand->add_option("--out", assetsOut, "Folder to write into")->required();
  CLI11_PARSE(app, argc, argv);

  // The rules alone: its own data folder and log level.
  if (*simCommand) return Tessel::RunSimCommand(sim);

  auto level = Platform::Log::ParseLevel(logLevel);
  if (!level) {
    Platform::Log::Error("Unknown --log-level '{}': expected debug, info, warning, error or off", logLevel);
    return 2;
  }
  Platform::Log::SetLevel(*level);
  Platform::AppInfo::SetDevelopmentEnvironment(dev);
  if (*assetsCommand) return Tessel::RunAssetsCommand(assetsOut);

  if (!dataDir.empty()) Platform::DataFolder::Set(dataDir);
  const auto& folder = Platform::DataFolder::Get();
  // Taken before anything opens a file in the folder, the log file included. Never destroyed: held
  // until the process ends, past the last saves that the writer finishes while it exits.
  static const auto* lock = new Platform::DataFolderLock(Platform::DataFolderLock::Take(folder));
  if (lock->GetState() == Platform::DataFolderLock::State::Busy) {
    Platform::Log::Error("{} ({})", Platform::DataFolderLock::kBusyMessage, folder.string());
    return 1;
  }
  Platform::Log::AttachFile(folder);
  Platform::Log::Info("Tessel {}", TESSEL_VERSION);
  if (lock->GetState() == Platform::DataFolderLock::State::Unavailable)
    Platform::Log::Warning("The data folder is not kept from a second Tessel: {}", lock->Problem());
  return Tessel::RunPlay(play);
}
