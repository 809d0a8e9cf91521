#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/ConfigError.h"
#include "sim/TuningReport.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel::Sim;

MatchResult Match(const char* policy, std::uint64_t seed, int stage, int score, std::vector<int> met = {}) {
  MatchResult r;
  r.policy = policy;
  r.seed = seed;
  r.stage = stage;
  r.score = score;
  r.moves = 10;
  r.cpuSeconds = 0.02;
  r.startsMet = std::move(met);
  return r;
}

TEST(TuningReportTest, FiguresAreTheDirectCount) {
  const std::vector<MatchResult> results = {
      Match("search", 1, 9, 40000), Match("greedy", 1, 0, 700),          Match("greedy", 2, 2, 4000, {2}),
      Match("greedy", 3, 2, 3800),  Match("greedy", 4, 5, 9000, {1, 4}), Match("random", 1, 1, 1500),
  };
  const auto summaries = Summarize(results);
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0].policy, "random");
  EXPECT_EQ(summaries[2].policy, "search");

  const PolicySummary& g = summaries[1];
  EXPECT_EQ(g.matches, 4);
  // Stages as shown: 1, 3, 3, 6.
  EXPECT_DOUBLE_EQ(g.meanStage, 13.0 / 4);
  EXPECT_DOUBLE_EQ(g.medianStage, 3.0);
  EXPECT_EQ(g.p90Stage, 6);
  EXPECT_DOUBLE_EQ(g.meanScore, (700 + 4000 + 3800 + 9000) / 4.0);
  EXPECT_EQ(g.stagesBegun, 0 + 2 + 2 + 5);
  EXPECT_EQ(g.stagesBegunMet, 3);
  EXPECT_DOUBLE_EQ(g.cpuPerMoveMs, 2.0);
  // Stage 3 (shown) was begun by three matches, lost by two, and begun met by one.
  EXPECT_EQ(g.stages.at(3).reached, 3);
  EXPECT_EQ(g.stages.at(3).lost, 2);
  EXPECT_EQ(g.stages.at(3).startsMet, 1);
  EXPECT_EQ(g.stages.at(1).reached, 4);
  EXPECT_EQ(g.stages.at(1).lost, 1);
  EXPECT_EQ(g.stages.at(6).lost, 1);
  EXPECT_EQ(g.stages.count(7), 0u);
}

class SweepFilesTest : public ::testing::Test {
 protected:
  SweepHeader Header(int shards) const {
    SweepHeader h;
    h.matches = 5;
    h.seed = 40;
    h.shardCount = shards;
    h.budgetMs = 3;
    h.levelConfig = "{}";
    return h;
  }
  void Shard(const SweepHeader& h, int index) {
    std::vector<MatchResult> results;
    for (std::uint64_t seed : ShardSeeds(h, index)) results.push_back(Match("greedy", seed, 1, 100));
    WriteRaw(dir.Path() / RawFileName(index, h.shardCount), h, index, results);
  }
  TestSupport::TempDir dir;
};

TEST_F(SweepFilesTest, ShardsSplitTheSeedsAndMergeBack) {
  const SweepHeader h = Header(2);
  EXPECT_EQ(ShardSeeds(h, 0), (std::vector<std::uint64_t>{40, 42, 44}));
  EXPECT_EQ(ShardSeeds(h, 1), (std::vector<std::uint64_t>{41, 43}));
  Shard(h, 0);
  Shard(h, 1);
  const Sweep sweep = ReadSweep(dir.Path());
  EXPECT_EQ(sweep.header.matches, 5);
  EXPECT_EQ(sweep.header.shardCount, 2);
  EXPECT_EQ(sweep.results.size(), 5u);
}

TEST_F(SweepFilesTest, AMissingOrForeignShardIsNamed) {
  Shard(Header(3), 0);
  Shard(Header(3), 2);
  try {
    ReadSweep(dir.Path());
    FAIL() << "a shard is missing";
  } catch (const Platform::Json::ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("raw-1-of-3.jsonl (shard 1 of 3), but it is missing"),
              std::string::npos)
        << e.what();
  }
  SweepHeader other = Header(3);
  other.budgetMs = 50;
  Shard(other, 1);
  try {
    ReadSweep(dir.Path());
    FAIL() << "a shard of another sweep";
  } catch (const Platform::Json::ConfigError& e) {
    EXPECT_NE(
        std::string(e.what()).find("raw-1-of-3.jsonl: line 1: expected the same sweep as raw-0-of-3.jsonl"),
        std::string::npos)
        << e.what();
  }
}

}  // namespace
