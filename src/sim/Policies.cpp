#include "sim/Policies.h"

#include <array>
#include <utility>

#include "rules/BoardGroups.h"

namespace Tessel::Sim {
namespace {

constexpr std::array<std::pair<PolicyKind, std::string_view>, 3> kNames{{
    {PolicyKind::Random, "random"},
    {PolicyKind::Greedy, "greedy"},
    {PolicyKind::Search, "search"},
}};

Move TapOn(TilePos pos) { return Move{Move::Kind::Tap, pos}; }

// Any group, all equally likely.
class RandomPolicy final : public IPolicy {
 public:
  explicit RandomPolicy(std::uint64_t seed) : _random(seed) {}
  std::optional<Move> Choose(const Turn& turn) override {
    const auto groups = BoardGroups::FindAll(*turn.match);
    if (groups.empty()) return std::nullopt;
    return TapOn(groups[static_cast<std::size_t>(_random.Range(0, static_cast<int>(groups.size())))].first);
  }

 private:
  Platform::SeededRandom _random;
};

// The largest group, ties to the first found column by column.
class GreedyPolicy final : public IPolicy {
 public:
  std::optional<Move> Choose(const Turn& turn) override {
    const auto best = BoardGroups::Largest(*turn.match);
    if (!best) return std::nullopt;
    return TapOn(best->first);
  }
};

class SearchPolicy final : public IPolicy {
 public:
  explicit SearchPolicy(const PolicyOptions& options) : _player(options.seed), _options(options) {}
  std::optional<Move> Choose(const Turn& turn) override {
    SearchLimits limits;
    limits.budgetMs = _options.budgetMs;
    limits.threads = _options.threads;
    if (_options.powerups) {
      limits.rockets = turn.rockets;
      limits.bombs = turn.bombs;
    }
    return _player.Choose(CompactBoard::From(*turn.match), limits);
  }

 private:
  SearchPlayer _player;
  PolicyOptions _options;
};

}  // namespace

std::string_view PolicyName(PolicyKind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  return "";
}

std::optional<PolicyKind> ParsePolicy(std::string_view name) {
  for (const auto& [k, n] : kNames)
    if (n == name) return k;
  return std::nullopt;
}

std::unique_ptr<IPolicy> MakePolicy(const PolicyOptions& options) {
  switch (options.kind) {
    case PolicyKind::Random:
      return std::make_unique<RandomPolicy>(options.seed);
    case PolicyKind::Greedy:
      return std::make_unique<GreedyPolicy>();
    case PolicyKind::Search:
      return std::make_unique<SearchPolicy>(options);
  }
  return nullptr;
}

}  // namespace Tessel::Sim
