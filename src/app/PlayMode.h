#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/MatchReplay.h"

namespace Platform::Engine {
class Engine;
}

namespace Tessel {

// What `tessel` (in a window) and `tessel --headless` are asked to do.
struct PlayOptions {
  bool headless = false;
  std::string size;      // "WxH"
  std::string safeArea;  // "T,R,B,L" in reference pixels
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

// Developer tools that a run adds beside the game (the console), given the engine, a restart of the
// game and a reseeding of the random streams; kept until the run ends. The page has none.
using DevTools =
    std::function<std::shared_ptr<void>(Platform::Engine::Engine& engine, std::function<void()> restart,
                                        std::function<void(std::uint64_t seed)> reseed)>;

// Runs the game loop; returns the process exit code. Bad options are refused before the run.
int RunPlay(const PlayOptions& options, const DevTools& devTools = {});
// The data folder taken and its log opened, then RunPlay; 1 when another game holds the folder.
int PlayInDataFolder(const PlayOptions& options, const DevTools& devTools = {});
// The start-up moments a run may start at, for messages: "consent, update, ... or startup-done".
std::string MomentNames();

}  // namespace Tessel
