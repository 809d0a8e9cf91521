#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace Tessel {

// `tessel sim`: the board rules without the engine, for tests, tuning and bots.
struct SimOptions {
  std::string dataDir;      // empty: a new temporary folder, removed afterwards
  std::string levelConfig;  // empty: the shipped tuning file
  std::optional<std::uint64_t> seed;
  std::string logLevel = "warning";
  // Replay form.
  std::string actions;
  std::string board;
  std::string mode = "single";
  // Tuning form.
  std::optional<int> matches;
  std::string policy = "greedy";
  // The search's wall time per move, and the threads it searches with (0: every core).
  int budgetMs = 5;
  int jobs = 0;
  bool noPowerups = false;
  // Writes each match's actions and final board there, to replay with --actions.
  std::string record;
  // "I/N": only the matches m with m mod N == I.
  std::string shard;
  // Plays random, greedy and search and writes the report (with --matches), or merges the shards'
  // results found there (without).
  std::string report;
  // The policies a report plays, comma separated.
  std::string policies = "random,greedy,search";
};

// Adds the `sim` subcommand; the returned command tells whether it was chosen.
CLI::App* AddSimCommand(CLI::App& app, SimOptions& options);
// 0 on success, 2 for unusable input (one line on stderr naming the file, the entry and what was
// expected), 1 when the run itself failed.
int RunSimCommand(const SimOptions& options);

}  // namespace Tessel
