#include "sim/TuningReport.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigReader.h"
#include "platform/json/Json.h"

namespace Tessel::Sim {
namespace {

namespace fs = std::filesystem;
using Json = Platform::Json::Value;
using Platform::Json::ConfigError;
using Platform::Json::ConfigReader;
using Platform::Json::Found;

constexpr std::uintmax_t kRawFileLimit = 256u * 1024u * 1024u;

Json HeaderJson(const SweepHeader& h, int shardIndex) {
  Json j = Json::object();
  j["matches"] = h.matches;
  j["seed"] = h.seed;
  j["shard"] = Json::array({shardIndex, h.shardCount});
  j["budgetMs"] = h.budgetMs;
  j["powerups"] = h.powerups;
  j["levelConfig"] = h.levelConfig;
  return j;
}

template <typename T>
T Get(const ConfigReader& in, const Json& object, const std::string& where, const char* key,
      std::string_view expected) {
  const Json& value = in.Require(object, where, key, expected);
  try {
    return value.get<T>();
  } catch (const std::exception&) {
    in.Fail(Platform::Json::FieldPath(where, key), expected, Found(value));
  }
}

}  // namespace

std::vector<std::uint64_t> ShardSeeds(const SweepHeader& header, int shardIndex) {
  std::vector<std::uint64_t> seeds;
  for (int m = shardIndex; m < header.matches; m += header.shardCount)
    seeds.push_back(header.seed + static_cast<std::uint64_t>(m));
  return seeds;
}

fs::path RawFileName(int shardIndex, int shardCount) {
  return fmt::format("raw-{}-of-{}.jsonl", shardIndex, shardCount);
}

void WriteRaw(const fs::path& file, const SweepHeader& header, int shardIndex,
              const std::vector<MatchResult>& results) {
  std::string text = HeaderJson(header, shardIndex).dump() + "\n";
  for (const MatchResult& r : results) {
    Json j = Json::object();
    j["policy"] = r.policy;
    j["seed"] = r.seed;
    j["stage"] = r.stage;
    j["score"] = r.score;
    j["moves"] = r.moves;
    j["cpuSeconds"] = r.cpuSeconds;
    j["startsMet"] = r.startsMet;
    text += j.dump() + "\n";
  }
  if (!Platform::SetFile(file, text, false, false))
    throw std::runtime_error(fmt::format("cannot write {}", file.string()));
}

Sweep ReadSweep(const fs::path& folder) {
  static const std::regex kName(R"(raw-(\d+)-of-(\d+)\.jsonl)");
  Sweep sweep;
  std::set<int> shards;
  int shardCount = 0;
  std::string firstFile;
  for (const std::string& name : Platform::ListFiles(folder)) {
    std::smatch m;
    if (!std::regex_match(name, m, kName)) continue;
    const std::string file = (folder / name).string();
    const ConfigReader in(file);
    const auto read = Platform::ReadFileWithin(folder / name, kRawFileLimit);
    if (!read.bytes) throw ConfigError(read.description);
    std::istringstream lines(*read.bytes);
    std::string line;
    if (!std::getline(lines, line)) in.Fail("line 1", "the sweep's header");
    const Json header = in.Parse(line);
    if (!header.is_object()) in.Fail("line 1", "the sweep's header", Found(header));
    SweepHeader h;
    h.matches = Get<int>(in, header, "line 1", "matches", "a whole number");
    h.seed = Get<std::uint64_t>(in, header, "line 1", "seed", "a whole number");
    const auto shard = Get<std::vector<int>>(in, header, "line 1", "shard", "[index, count]");
    if (shard.size() != 2 || shard[1] < 1 || shard[0] < 0 || shard[0] >= shard[1])
      in.Fail("line 1: \"shard\"", "[index, count] with 0 <= index < count", Found(header["shard"]));
    h.shardCount = shard[1];
    h.budgetMs = Get<int>(in, header, "line 1", "budgetMs", "a whole number");
    h.powerups = Get<bool>(in, header, "line 1", "powerups", "true or false");
    h.levelConfig = Get<std::string>(in, header, "line 1", "levelConfig", "the tuning as text");
    if (firstFile.empty()) {
      sweep.header = h;
      shardCount = h.shardCount;
      firstFile = name;
    } else if (h.matches != sweep.header.matches || h.seed != sweep.header.seed ||
               h.shardCount != shardCount || h.budgetMs != sweep.header.budgetMs ||
               h.powerups != sweep.header.powerups || h.levelConfig != sweep.header.levelConfig) {
      in.Fail("line 1", fmt::format("the same sweep as {}", firstFile), "found another");
    }
    if (std::stoi(m[1]) != shard[0] || std::stoi(m[2]) != shard[1])
      in.Fail("line 1: \"shard\"", fmt::format("[{}, {}] as the file's name says", m[1].str(), m[2].str()),
              Found(header["shard"]));
    shards.insert(shard[0]);

    for (int n = 2; std::getline(lines, line); ++n) {
      if (line.empty()) continue;
      const std::string where = fmt::format("line {}", n);
      const Json j = in.Parse(line);
      if (!j.is_object()) in.Fail(where, "a match", Found(j));
      MatchResult r;
      r.policy = Get<std::string>(in, j, where, "policy", "a policy name");
      r.seed = Get<std::uint64_t>(in, j, where, "seed", "a whole number");
      r.stage = Get<int>(in, j, where, "stage", "a whole number");
      r.score = Get<int>(in, j, where, "score", "a whole number");
      r.moves = Get<int>(in, j, where, "moves", "a whole number");
      r.cpuSeconds = Get<double>(in, j, where, "cpuSeconds", "a number");
      r.startsMet = Get<std::vector<int>>(in, j, where, "startsMet", "a list of stages");
      sweep.results.push_back(std::move(r));
    }
  }
  if (firstFile.empty())
    throw ConfigError(
        fmt::format("{}: expected raw-I-of-N.jsonl files of a sweep, found none", folder.string()));
  for (int i = 0; i < shardCount; ++i)
    if (!shards.count(i))
      throw ConfigError(fmt::format("{}: expected {} (shard {} of {}), but it is missing", folder.string(),
                                    RawFileName(i, shardCount).string(), i, shardCount));
  // Each policy plays every seed once across the shards.
  std::set<std::pair<std::string, std::uint64_t>> seen;
  for (const MatchResult& r : sweep.results)
    if (!seen.insert({r.policy, r.seed}).second)
      throw ConfigError(fmt::format("{}: expected each seed once per policy, found seed {} of {} twice",
                                    folder.string(), r.seed, r.policy));
  return sweep;
}

std::vector<PolicySummary> Summarize(const std::vector<MatchResult>& results) {
  std::map<std::string, std::vector<const MatchResult*>> byPolicy;
  for (const MatchResult& r : results) byPolicy[r.policy].push_back(&r);
  auto rank = [](const std::string& name) {
    return name == "random" ? 0 : name == "greedy" ? 1 : name == "search" ? 2 : 3;
  };
  std::vector<std::string> names;
  for (const auto& [name, list] : byPolicy) names.push_back(name);
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });

  std::vector<PolicySummary> summaries;
  for (const std::string& name : names) {
    const auto& list = byPolicy[name];
    PolicySummary s;
    s.policy = name;
    s.matches = static_cast<int>(list.size());
    std::vector<int> reached;
    double stageSum = 0, scoreSum = 0, cpu = 0;
    long long moves = 0;
    for (const MatchResult* r : list) {
      const int shown = r->stage + 1;
      reached.push_back(shown);
      stageSum += shown;
      scoreSum += r->score;
      cpu += r->cpuSeconds;
      moves += r->moves;
      for (int st = 1; st <= shown; ++st) ++s.stages[st].reached;
      ++s.stages[shown].lost;
      s.stagesBegun += r->stage;  // the stages after the first
      for (int met : r->startsMet) {
        ++s.stages[met + 1].startsMet;
        if (met > 0) ++s.stagesBegunMet;
      }
    }
    std::sort(reached.begin(), reached.end());
    const std::size_t n = reached.size();
    s.meanStage = stageSum / static_cast<double>(n);
    s.medianStage = n % 2 ? reached[n / 2] : (reached[n / 2 - 1] + reached[n / 2]) / 2.0;
    // Nearest rank: the smallest value at or above 90 % of the matches.
    s.p90Stage = reached[static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n))) - 1];
    s.meanScore = scoreSum / static_cast<double>(n);
    s.cpuPerMoveMs = moves > 0 ? cpu * 1000.0 / static_cast<double>(moves) : 0.0;
    summaries.push_back(std::move(s));
  }
  return summaries;
}

std::string MarkdownReport(const Sweep& sweep, const std::vector<PolicySummary>& summaries,
                           const LevelConfig& levels) {
  const SweepHeader& h = sweep.header;
  std::string md = "# Tuning report\n\n";
  md += fmt::format(
      "{} matches per policy on seeds {} to {}, {} shard(s); search budget {} ms a move, powerups {}. "
      "Stages are numbered as the player sees them (1 is the first); a match still going at stage {} stops "
      "there and counts as reaching it.\n\n",
      h.matches, h.seed, h.seed + static_cast<std::uint64_t>(h.matches) - 1, h.shardCount, h.budgetMs,
      h.powerups ? "used" : "not used", kStageCap + 1);
  md +=
      "| policy | stage reached: mean | median | 90th percentile | mean score | stages begun with target met "
      "| "
      "CPU per move |\n|---|---|---|---|---|---|---|\n";
  for (const PolicySummary& s : summaries) {
    const double share = s.stagesBegun > 0 ? 100.0 * s.stagesBegunMet / s.stagesBegun : 0.0;
    md += fmt::format("| {} | {:.2f} | {:.1f} | {} | {:.0f} | {:.1f} % ({} of {}) | {:.2f} ms |\n", s.policy,
                      s.meanStage, s.medianStage, s.p90Stage, s.meanScore, share, s.stagesBegunMet,
                      s.stagesBegun, s.cpuPerMoveMs);
  }
  int last = 1;
  for (const PolicySummary& s : summaries)
    if (!s.stages.empty()) last = std::max(last, s.stages.rbegin()->first);
  md +=
      "\nPer stage: the target, then for each policy the matches lost there out of those that began it, "
      "and how many began it with the target already met.\n\n| stage | target |";
  for (const PolicySummary& s : summaries)
    md += fmt::format(" {} lost | {} met at start |", s.policy, s.policy);
  md += "\n|---|---|";
  for (std::size_t i = 0; i < summaries.size(); ++i) md += "---|---|";
  md += "\n";
  for (int st = 1; st <= last; ++st) {
    md += fmt::format("| {} | {} |", st, levels.GetTargetPoint(st - 1));
    for (const PolicySummary& s : summaries) {
      const auto it = s.stages.find(st);
      if (it == s.stages.end() || it->second.reached == 0) {
        md += " - | - |";
        continue;
      }
      const StageRow& row = it->second;
      md += fmt::format(" {:.0f} % ({}/{}) | {} |", 100.0 * row.lost / row.reached, row.lost, row.reached,
                        row.startsMet);
    }
    md += "\n";
  }
  return md;
}

}  // namespace Tessel::Sim
