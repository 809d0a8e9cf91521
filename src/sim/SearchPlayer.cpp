#include "sim/SearchPlayer.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/random/Random.h"

namespace Tessel::Sim {
namespace {

using Clock = std::chrono::steady_clock;

int Play(CompactBoard& board, const Move& move, GroupList& scratch) {
  switch (move.kind) {
    case Move::Kind::Tap: {
      board.FindGroups(scratch);
      if (move.pos.col < 0 || move.pos.col >= kWidth || move.pos.row < 0 || move.pos.row >= kHeight)
        return -1;
      const int label = scratch.label[CompactBoard::At(move.pos.col, move.pos.row)];
      if (label == GroupList::kNone) return -1;
      return board.RemoveGroup(scratch, label);
    }
    case Move::Kind::Rocket:
      return board.Rocket(move.pos) ? 20 : -1;
    case Move::Kind::Bomb:
      return board.Bomb(move.pos) ? 20 : -1;
  }
  return -1;
}

struct Stock {
  int rockets = 0;
  int bombs = 0;
};

// The moves open on a board: every group by its first cell, and with stock left near the end of
// the stage a rocket on every column and a bomb on every tile.
void Candidates(const CompactBoard& board, const GroupList& groups, Stock stock, int powerupTiles,
                std::vector<Move>& out) {
  out.clear();
  for (int g = 0; g < groups.count; ++g)
    out.push_back({Move::Kind::Tap, CompactBoard::PosOf(groups.first[g])});
  if (stock.rockets <= 0 && stock.bombs <= 0) return;
  if (board.TileCount() > powerupTiles) return;
  for (int c = 0; c < kWidth; ++c) {
    if (board.Colour(c, 0) == kEmpty) break;
    if (stock.rockets > 0) out.push_back({Move::Kind::Rocket, TilePos(c, 0)});
    if (stock.bombs > 0)
      for (int r = 0; r < kHeight && board.Colour(c, r) != kEmpty; ++r)
        out.push_back({Move::Kind::Bomb, TilePos(c, r)});
  }
}

// Plays taps to the end of the stage, with a tabu colour never while another group is open (every
// other playout has none, so that no line is out of reach); appends its moves and returns its
// points, bonus included.
int Playout(CompactBoard board, Platform::SeededRandom& random, std::vector<Move>& moves, bool withTabu) {
  std::array<int, kColorCount> count{};
  for (auto v : board.cells)
    if (v != kEmpty) ++count[v];
  const auto tabu =
      withTabu ? static_cast<std::int8_t>(std::max_element(count.begin(), count.end()) - count.begin())
               : kEmpty;
  GroupList groups;
  std::array<std::uint8_t, kCells / 2> open;
  int points = 0;
  for (;;) {
    board.FindGroups(groups);
    if (groups.count == 0) break;
    int n = 0;
    for (int g = 0; g < groups.count; ++g)
      if (groups.colour[g] != tabu) open[n++] = static_cast<std::uint8_t>(g);
    int label;
    if (n > 0) {
      label = open[random.Range(0, n)];
    } else {
      label = random.Range(0, groups.count);
    }
    moves.push_back({Move::Kind::Tap, CompactBoard::PosOf(groups.first[label])});
    points += board.RemoveGroup(groups, label);
  }
  return points + ClearBonus(board.TileCount());
}

struct Found {
  int score = -1;
  std::vector<Move> moves;
  long long playouts = 0;
};

// Every order of taps, depth first, while the board is small enough to try them all within `nodes`
// boards; false when it is not.
bool Exhaust(const CompactBoard& board, long long& nodes, int& best, std::vector<Move>& line) {
  if (--nodes < 0) return false;
  GroupList groups;
  board.FindGroups(groups);
  if (groups.count == 0) {
    best = ClearBonus(board.TileCount());
    line.clear();
    return true;
  }
  best = -1;
  std::vector<Move> rest;
  for (int g = 0; g < groups.count; ++g) {
    CompactBoard next = board;
    const int gained = next.RemoveGroup(groups, g);
    int after = 0;
    if (!Exhaust(next, nodes, after, rest)) return false;
    if (gained + after > best) {
      best = gained + after;
      line.assign(1, Move{Move::Kind::Tap, CompactBoard::PosOf(groups.first[g])});
      line.insert(line.end(), rest.begin(), rest.end());
    }
  }
  return true;
}

// The end of a stage is tried exhaustively from this few tiles, within this many boards (a few
// milliseconds at most).
constexpr int kExhaustTiles = 24;
constexpr long long kExhaustNodes = 20000;

// One thread's search: every candidate in turn gets a playout until the deadline; at least one round.
Found Search(const CompactBoard& board, Stock stock, int powerupTiles, std::uint64_t seed,
             Clock::time_point deadline, int playouts) {
  Platform::SeededRandom random(seed);
  GroupList groups;
  board.FindGroups(groups);
  std::vector<Move> candidates;
  Candidates(board, groups, stock, powerupTiles, candidates);
  Found found;
  std::vector<Move> line;
  do {
    for (const Move& first : candidates) {
      CompactBoard next = board;
      GroupList scratch;
      const int gained = Play(next, first, scratch);
      line.clear();
      line.push_back(first);
      // Later powerups are the later moves' own choice: a playout only taps.
      const int score = gained + Playout(next, random, line, found.playouts % 2 == 0);
      ++found.playouts;
      if (score > found.score) {
        found.score = score;
        found.moves = line;
      }
    }
  } while (!candidates.empty() && (playouts > 0 ? found.playouts < playouts : Clock::now() < deadline));
  return found;
}

}  // namespace

int Play(CompactBoard& board, const Move& move) {
  GroupList scratch;
  return Play(board, move, scratch);
}

std::optional<Move> SearchPlayer::Choose(const CompactBoard& board, const SearchLimits& limits) {
  _lastPlayouts = 0;
  // Without a group the stage is over: the rules end it before any other move.
  if (!board.AnyGroup()) return std::nullopt;
  const Stock stock{limits.rockets, limits.bombs};
  const bool powerups = stock.rockets > 0 || stock.bombs > 0;
  if (!_haveExpected || !(board == _expected)) {
    _best.clear();
    _bestScore = -1;
    _exact = false;
  }
  // Near the end of a stage every order of taps can be tried: the best line is then known, not
  // guessed, and only a powerup could still beat it.
  if (!_exact && board.TileCount() <= kExhaustTiles) {
    long long nodes = kExhaustNodes;
    int score = -1;
    std::vector<Move> line;
    if (Exhaust(board, nodes, score, line) && score >= _bestScore) {
      _bestScore = score;
      _best = std::move(line);
      _exact = true;
    }
  }
  if (!_exact || powerups) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, limits.budgetMs));
    const int threads = std::max(1, limits.threads);
    std::vector<Found> results(static_cast<std::size_t>(threads));
    const std::uint64_t base = _seed ^ (0x9E3779B97F4A7C15ull * ++_moveCount);
    // Plain threads: the browser build's library has no std::jthread.
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
      workers.emplace_back([&, t] {
        results[t] = Search(board, stock, limits.powerupTiles, base + t, deadline, limits.playouts);
      });
    results[0] = Search(board, stock, limits.powerupTiles, base, deadline, limits.playouts);
    for (auto& worker : workers) worker.join();
    for (const Found& f : results) {
      _lastPlayouts += f.playouts;
      if (f.score > _bestScore && !f.moves.empty()) {
        _bestScore = f.score;
        _best = f.moves;
        _exact = false;
      }
    }
  }
  if (_best.empty()) return std::nullopt;
  const Move move = _best.front();
  _best.erase(_best.begin());
  _expected = board;
  const int gained = Play(_expected, move);
  _bestScore -= gained;
  _haveExpected = true;
  // A powerup leaves a board the exact line was not made for.
  if (move.kind != Move::Kind::Tap) _exact = false;
  return move;
}

}  // namespace Tessel::Sim
