#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/TilePos.h"
#include "sim/CompactBoard.h"

// A strong player for one stage: nested Monte-Carlo search at level 1 with the best sequence found
// so far kept from move to move, over a compact copy of the board. Half its playouts avoid the most
// common colour while another is left, so that colour grows into big groups.
namespace Tessel::Sim {

struct Move {
  enum class Kind : std::uint8_t { Tap, Rocket, Bomb };
  Kind kind = Kind::Tap;
  TilePos pos;

  friend bool operator==(const Move&, const Move&) = default;
};

// Plays one move on the compact board; returns the points it scored, or -1 when the rules would
// refuse it (no group of 2 there, an empty or off-board cell).
int Play(CompactBoard& board, const Move& move);

struct SearchLimits {
  // Wall time per move for each thread.
  int budgetMs = 10;
  // Above 0: each thread stops after this many playouts instead, whatever the clock says; for runs
  // that must repeat exactly.
  int playouts = 0;
  // Threads that search side by side, each with playouts of its own.
  int threads = 1;
  // Rockets and bombs the player may still use in this stage; none with 0.
  int rockets = 0;
  int bombs = 0;
  // Powerups are tried once this few tiles are left: earlier they only cost a stock a group could
  // have earned.
  int powerupTiles = 20;
};

class SearchPlayer {
 public:
  explicit SearchPlayer(std::uint64_t seed) : _seed(seed) {}

  // The move to play on this board, or none when no move is left. The board need not follow the
  // previous move: a board that differs from what was expected drops the kept sequence.
  std::optional<Move> Choose(const CompactBoard& board, const SearchLimits& limits);
  // Points the kept sequence still promises from the current board, bonus included.
  int ExpectedScore() const { return _bestScore; }
  // Playouts run by the last Choose, over every thread.
  long long LastPlayouts() const { return _lastPlayouts; }

 private:
  std::uint64_t _seed;
  std::uint64_t _moveCount = 0;
  CompactBoard _expected;
  bool _haveExpected = false;
  // The kept sequence is the best there is: no need to search again.
  bool _exact = false;
  std::vector<Move> _best;
  int _bestScore = -1;
  long long _lastPlayouts = 0;
};

}  // namespace Tessel::Sim
