#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/AssetsCommand.h"
#include "app/PlayCommandLine.h"
#include "app/SimCommand.h"
#include "console/DevConsole.h"
#include "console/LogRing.h"
#include "platform/app/AppInfo.h"
#include "platform/fs/DataFolder.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A file-size limit then fails the write that passes it, which is handled as any failed write,
  // instead of killing the game.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(__GLIBC__)
  // Pictures of megabytes come and go while a screen is built: kept in the heap rather than each
  // mapped on its own, their pages are reused instead of being handed back and cleared again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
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
  return Tessel::PlayInDataFolder(play,
                                  [](Platform::Engine::Engine& engine, std::function<void()> restart,
                                     std::function<void(std::uint64_t)> reseed) -> std::shared_ptr<void> {
                                    return Tessel::Console::DevConsole::Install(engine, std::move(restart),
                                                                                std::move(reseed));
                                  });
}
