#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/MatchReplay.h"

namespace Tessel {

// What `tessel` (in a window) and `tessel --headless` are asked to do.
struct PlayOptions {
  bool headless = false;
  std::string size;  // "WxH"
  std::optional<float> fixedDt;
  std::optional<std::int64_t> frames;
  // A moment of the start-up (StartupMoments) that --frames, the screenshots' frames and the script
  // count from, and the real seconds the run may take to reach it.
  std::string startAt;
  double startWithin = 120;
  std::vector<std::string> screenshots;  // FILE or FILE@N
  std::string script;
  std::optional<std::uint64_t> seed;
  std::string fontPath;
  std::string boldFontPath;
  // Opened first instead of the game's own choice (tools and tests: "Demo").
  std::string scene;
  // Development runs only: "greedy" or "random" plays by itself (soak runs).
  std::string autoplay;
  // Development runs only: the UTC date the run takes as today, YYYY-MM-DD.
  std::string today;
  // Played on screen from its start (`tessel replay FILE --headless`); the data folder holds its start.
  std::shared_ptr<const MatchReplay> replay;
};

// Adds the play and headless options to the command line.
void AddPlayOptions(CLI::App& app, PlayOptions& options);
// Runs the game loop; returns the process exit code. Bad options are refused before the run.
int RunPlay(const PlayOptions& options);

}  // namespace Tessel
