#include <CLI/CLI.hpp>

#include <cstdlib>
#include <string>

#include "platform/log/Log.h"

int main(int argc, char** argv) {
  CLI::App app{"Tessel: a tile-popping puzzle game"};
  app.set_version_flag("--version", std::string(TESSEL_VERSION));
  std::string dataDir;
  std::string logLevel = "info";
  app.add_option("--data-dir", dataDir, "Folder for saved games, records, preferences and logs");
  app.add_option("--log-level", logLevel, "debug, info, warning, error or off");
  CLI11_PARSE(app, argc, argv);

  auto level = Platform::Log::ParseLevel(logLevel);
  if (!level) {
    Platform::Log::Error("Unknown --log-level '{}': expected debug, info, warning, error or off", logLevel);
    return 2;
  }
  Platform::Log::SetLevel(*level);
  Platform::Log::Info("Tessel {}", TESSEL_VERSION);
  return EXIT_SUCCESS;
}
