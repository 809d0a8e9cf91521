#pragma once

#include <CLI/CLI.hpp>

#include "app/PlayMode.h"

namespace Tessel {

// Adds the play and headless options to the command line.
void AddPlayOptions(CLI::App& app, PlayOptions& options);

}  // namespace Tessel
