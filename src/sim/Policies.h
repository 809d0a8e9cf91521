#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random/Random.h"
#include "rules/MainGameData.h"
#include "sim/SearchPlayer.h"

// The bots that play whole matches: a random tapper, a greedy player and the search.
namespace Tessel::Sim {

enum class PolicyKind { Random, Greedy, Search };

std::string_view PolicyName(PolicyKind kind);
std::optional<PolicyKind> ParsePolicy(std::string_view name);

// What a policy may use besides the board.
struct Turn {
  const MainGameData* match = nullptr;
  // Stock the player holds of powerups already unlocked; 0 for the rest.
  int rockets = 0;
  int bombs = 0;
};

class IPolicy {
 public:
  virtual ~IPolicy() = default;
  // None when no move is left.
  virtual std::optional<Move> Choose(const Turn& turn) = 0;
};

struct PolicyOptions {
  PolicyKind kind = PolicyKind::Greedy;
  // For the random policy's choices and the search's playouts.
  std::uint64_t seed = 0;
  int budgetMs = 10;
  int threads = 1;
  bool powerups = true;
};

std::unique_ptr<IPolicy> MakePolicy(const PolicyOptions& options);

}  // namespace Tessel::Sim
