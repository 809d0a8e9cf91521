#include <array>
#include <vector>

#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/GameUtils.h"

namespace Tessel {
namespace {

constexpr int kW = MainGameData::kBoardWidth;
constexpr int kH = MainGameData::kBoardHeight;
constexpr int kFlatScore = 20;

// The index test must come first, because the position arrives with the request and would
// otherwise index outside the board arrays.
bool HoldsTile(const MainGameData& data, TilePos pos) {
  return GameUtils::IsValidIndex(pos.col, pos.row) && data.tiles[pos.col][pos.row] != nullptr;
}

// Rocket and bomb hand the rest of the turn to the normal score, collapse and stage checks.
void EnqueueAfterBlast(GameCore::IDataSource& source) {
  // The score is the flat 20 however many tiles went. The shift is queued before the two checks so
  // that they judge the collapsed board, not the one with holes.
  source.Enqueue(std::make_shared<UpdateScoreCommand>(kFlatScore));
  source.Enqueue(std::make_shared<CheckShiftTilesCommand>());
  source.Enqueue(std::make_shared<CheckStageClearAction>());
  source.Enqueue(std::make_shared<CheckEndStateAction>());
}

ReplayInput PowerupInput(ReplayInput::Kind kind, TilePos pos, int newTypeId = 0) {
  ReplayInput input;
  input.kind = kind;
  input.pos = pos;
  input.newTypeId = newTypeId;
  return input;
}

}  // namespace

bool ChangeColorPowerupCommandExecutor::Execute(const ChangeColorPowerupCommand& request) {
  MainGameData& data = Match();
  // A colour outside the five would leave a tile that no view can show.
  if (!HoldsTile(data, request.pos) || request.newTypeId < 0 || request.newTypeId >= kColorCount)
    return false;
  if (!Rules().UseStock(PowerupType::ChangeColor,
                        PowerupInput(ReplayInput::Kind::ChangeColor, request.pos, request.newTypeId)))
    return false;
  const TileRef& tile = data.tiles[request.pos.col][request.pos.row];
  tile->typeId = request.newTypeId;
  DataSource()->AddEvent(ChangeColorPowerupEvent(tile));
  DataSource()->AddEvent(UpdatePowerupStateEvent(false));
  return true;
}

bool ShuffleBoardPowerupCommandExecutor::Execute(const ShuffleBoardPowerupCommand& request) {
  MainGameData& data = Match();
  if (!HoldsTile(data, request.pos)) return false;
  if (!Rules().UseStock(PowerupType::Shuffle, PowerupInput(ReplayInput::Kind::Shuffle, request.pos)))
    return false;

  std::array<std::array<bool, kH>, kW> taken{};
  std::array<std::vector<TileRef>, kColorCount> byColour;
  for (int c = 0; c < kW; ++c)
    for (int r = 0; r < kH; ++r) {
      TileRef& tile = data.tiles[c][r];
      if (!tile) {
        taken[c][r] = true;
        continue;
      }
      // Colours outside 0..4 never reach the board from the rules; they stay where they are.
      if (tile->typeId < 0 || tile->typeId >= kColorCount) {
        taken[c][r] = true;
        continue;
      }
      byColour[tile->typeId].push_back(std::move(tile));
    }

  std::vector<int> colours;
  for (int t = 0; t < kColorCount; ++t)
    if (!byColour[t].empty()) colours.push_back(t);

  auto fill = [&](TileRef tile) {
    for (int r = 0; r < kH; ++r)
      for (int c = 0; c < kW; ++c)
        if (!taken[c][r]) {
          taken[c][r] = true;
          tile->pos = TilePos(c, r);
          data.tiles[c][r] = std::move(tile);
          return;
        }
  };

  while (!colours.empty()) {
    const int pick = Rules().Random().Range(0, static_cast<int>(colours.size()));
    auto& list = byColour[colours[pick]];
    const int left = static_cast<int>(list.size());
    const int low = std::min(2, left);
    const int high = std::min(10, left);
    const int run = low == high ? low : Rules().Random().Range(low, high);
    for (int i = 0; i < run; ++i) {
      TileRef tile = std::move(list.back());
      list.pop_back();
      fill(std::move(tile));
    }
    if (list.empty()) colours.erase(colours.begin() + pick);
  }

  DataSource()->AddEvent(ShuffleBoardPowerupEvent{});
  DataSource()->AddEvent(UpdatePowerupStateEvent(false));
  return true;
}

bool RocketPowerupCommandExecutor::Execute(const RocketPowerupCommand& request) {
  MainGameData& data = Match();
  if (!HoldsTile(data, request.pos)) return false;
  if (!Rules().UseStock(PowerupType::Rocket, PowerupInput(ReplayInput::Kind::Rocket, request.pos)))
    return false;
  std::vector<TileRef> removed;
  for (int r = 0; r < kH; ++r) {
    TileRef& cell = data.tiles[request.pos.col][r];
    if (cell) removed.push_back(std::move(cell));
  }
  DataSource()->AddEvent(RocketPowerupEvent(std::move(removed), kFlatScore));
  DataSource()->AddEvent(UpdatePowerupStateEvent(false));
  EnqueueAfterBlast(*DataSource());
  return true;
}

bool BombPowerupCommandExecutor::Execute(const BombPowerupCommand& request) {
  MainGameData& data = Match();
  if (!HoldsTile(data, request.pos)) return false;
  if (!Rules().UseStock(PowerupType::Bomb, PowerupInput(ReplayInput::Kind::Bomb, request.pos))) return false;
  TileRef mainTile = data.tiles[request.pos.col][request.pos.row];
  std::vector<TileRef> removed;
  for (int c = request.pos.col - 1; c <= request.pos.col + 1; ++c)
    for (int r = request.pos.row - 1; r <= request.pos.row + 1; ++r) {
      if (!GameUtils::IsValidIndex(c, r)) continue;
      TileRef& cell = data.tiles[c][r];
      if (cell) removed.push_back(std::move(cell));
    }
  DataSource()->AddEvent(BombPowerupEvent(std::move(mainTile), std::move(removed), kFlatScore));
  DataSource()->AddEvent(UpdatePowerupStateEvent(false));
  EnqueueAfterBlast(*DataSource());
  return true;
}

}  // namespace Tessel
