#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "rules/LevelConfig.h"

// What tuning runs measure, kept per match so that shards of a sweep can be merged, and the
// report made from them.
namespace Tessel::Sim {

// Past any tuning that matters: a match still going when it reaches this 0-based stage stops there,
// as if lost in it.
inline constexpr int kStageCap = 50;

// One match of one policy.
struct MatchResult {
  std::string policy;
  std::uint64_t seed = 0;
  // 0-based, as the rules count: the stage the match was lost in.
  int stage = 0;
  int score = 0;
  int moves = 0;
  double cpuSeconds = 0;
  // The stages (0-based) that began with their target already met.
  std::vector<int> startsMet;
};

// What every shard of one sweep must agree on.
struct SweepHeader {
  int matches = 0;
  std::uint64_t seed = 0;
  int shardCount = 1;
  int budgetMs = 0;
  bool powerups = true;
  // The tuning the matches were played with.
  std::string levelConfig;
};

// The shard I of N plays the matches m with m mod N == I; match m plays seed + m.
std::vector<std::uint64_t> ShardSeeds(const SweepHeader& header, int shardIndex);

// "raw-I-of-N.jsonl": the header on the first line, then one line per match.
std::filesystem::path RawFileName(int shardIndex, int shardCount);
void WriteRaw(const std::filesystem::path& file, const SweepHeader& header, int shardIndex,
              const std::vector<MatchResult>& results);

struct Sweep {
  SweepHeader header;
  std::vector<MatchResult> results;
};
// Every raw file in the folder, checked to come from one sweep and to cover all its shards.
// Throws Platform::Json::ConfigError naming the file and what is wrong.
Sweep ReadSweep(const std::filesystem::path& folder);

struct StageRow {
  int reached = 0;    // matches that started the stage
  int lost = 0;       // matches lost in it
  int startsMet = 0;  // matches in which it began with its target met
};

struct PolicySummary {
  std::string policy;
  int matches = 0;
  // Stage reached, as the player sees it (1 for the first stage).
  double meanStage = 0;
  double medianStage = 0;
  int p90Stage = 0;
  double meanScore = 0;
  // Over all stages begun after the first.
  int stagesBegun = 0;
  int stagesBegunMet = 0;
  double cpuPerMoveMs = 0;
  // Keyed by the stage as the player sees it.
  std::map<int, StageRow> stages;
};

// In the order random, greedy, search, then any other policy by name.
std::vector<PolicySummary> Summarize(const std::vector<MatchResult>& results);

std::string MarkdownReport(const Sweep& sweep, const std::vector<PolicySummary>& summaries,
                           const LevelConfig& levels);

}  // namespace Tessel::Sim
