#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "rules/MatchReplay.h"

namespace CLI {
class App;
}

namespace Tessel {

// `tessel replay FILE`: a match's replay played again.
struct ReplayOptions {
  std::string file;
  // Where the saved match the replay ends with is written (empty: nowhere).
  std::string out;
  std::string logLevel = "warning";
};

// Adds the `replay` subcommand; the returned command tells whether it was chosen. The play options
// (--headless, --screenshot, ...) given after it belong to the main command.
CLI::App* AddReplayCommand(CLI::App& app, ReplayOptions& options);

// The replay in `file`; none, with the one line saying why in `error`, for a file that cannot be read
// or is refused.
std::optional<MatchReplay> ReadReplayFile(const std::string& file, std::string& error);

// A replay played on the rules alone, over a player record in memory.
struct ReplayOutcome {
  // The saved match its last save wrote (its start when none did).
  std::string saved;
  int stage = 0;
  int score = 0;
  std::string board;
  // Why the replay stopped following the match, if it did.
  std::optional<std::string> broken;
  // It ended with the saved match it was recorded with.
  bool matches = false;
};
ReplayOutcome PlayReplay(const MatchReplay& replay);

// Readies an empty data folder for the replay on screen: its start as the saved match, the player
// record as the replay began (single taps), the consent given. False, with the one line in `error`,
// when the folder is not empty or the replay's tuning is not the game's.
bool PrepareReplayFolder(const std::filesystem::path& folder, const MatchReplay& replay, std::string& error);

// On the rules alone: prints the end state and whether it is the saved match the replay ends with.
// 0 when it is, 1 when it is not (or the run failed), 2 when the file is refused (one line on stderr).
int RunReplayCommand(const ReplayOptions& options);

}  // namespace Tessel
