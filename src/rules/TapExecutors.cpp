#include <algorithm>

#include "rules/BoardGroups.h"
#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/GameUtils.h"

namespace Tessel {
namespace {

constexpr int kW = MainGameData::kBoardWidth;
constexpr int kH = MainGameData::kBoardHeight;

}  // namespace

// A lone tile is no group and comes back as an empty list, so callers need to test only for
// emptiness.
std::vector<TileRef> TapOnTileActionExecutor::GetSelectingTiles(const MainGameData& data, int c, int r) {
  std::vector<TileRef> result = BoardGroups::GroupAt(data, TilePos(c, r));
  if (result.size() < 2) result.clear();
  return result;
}

bool TapOnTileActionExecutor::Execute(const TapOnTileAction& request) {
  MainGameData& data = Match();
  if (!GameUtils::IsValidIndex(request.pos.col, request.pos.row)) {
    data.selectingTiles.clear();
    DataSource()->AddEvent(TapOnTileEvent({}, false));
    DataSource()->AddEvent(UpdateScoreDescriptionEvent(0));
    return false;
  }
  if (Rules().Player().isSingleTap)
    SingleTap(data, request.pos);
  else
    TwoTap(data, request.pos);
  return true;
}

void TapOnTileActionExecutor::SingleTap(MainGameData& data, TilePos pos) {
  TileRef mainTile = data.tiles[pos.col][pos.row];
  data.selectingTiles = GetSelectingTiles(data, pos.col, pos.row);
  if (data.selectingTiles.empty()) return;
  // The event has to be built before RemoveGroup, which moves the selection away.
  DataSource()->AddEvent(TapOnTileEvent(data.selectingTiles, false));
  RemoveGroup(data, std::move(mainTile));
}

void TapOnTileActionExecutor::TwoTap(MainGameData& data, TilePos pos) {
  const TileRef& tapped = data.tiles[pos.col][pos.row];
  // Tiles are compared by identity, so tapping any tile of the selection confirms it. Another tile
  // replaces the selection, and an empty cell or a lone tile clears it.
  if (tapped && std::find(data.selectingTiles.begin(), data.selectingTiles.end(), tapped) !=
                    data.selectingTiles.end()) {
    RemoveGroup(data, tapped);
    return;
  }
  data.selectingTiles = GetSelectingTiles(data, pos.col, pos.row);
  DataSource()->AddEvent(TapOnTileEvent(data.selectingTiles, true));
  DataSource()->AddEvent(UpdateScoreDescriptionEvent(static_cast<int>(data.selectingTiles.size())));
}

void TapOnTileActionExecutor::RemoveGroup(MainGameData& data, TileRef mainTile) {
  ReplayInput pop;
  pop.kind = ReplayInput::Kind::Pop;
  pop.pos = mainTile->pos;
  Rules().Record(pop);
  auto& source = *DataSource();
  source.Enqueue(std::make_shared<DestroyTilesCommand>(std::move(data.selectingTiles), std::move(mainTile)));
  source.Enqueue(std::make_shared<CheckShiftTilesCommand>());
  source.AddEvent(UpdateScoreDescriptionEvent(0));
  source.Enqueue(std::make_shared<CheckEndStateAction>());
  data.selectingTiles.clear();
}

bool DestroyTilesCommandExecutor::Execute(const DestroyTilesCommand& request) {
  MainGameData& data = Match();
  for (const TileRef& tile : request.tiles) {
    if (!tile || !GameUtils::IsValidIndex(tile->pos.col, tile->pos.row)) continue;
    // Only the tile itself leaves; a cell that already holds another tile keeps it.
    TileRef& cell = data.tiles[tile->pos.col][tile->pos.row];
    if (cell == tile) cell.reset();
  }
  const int n = static_cast<int>(request.tiles.size());
  DataSource()->Enqueue(std::make_shared<UpdateScoreCommand>(GameUtils::CalculateScore(n)));
  DataSource()->AddEvent(DestroyTilesEvent(request.tiles, request.mainTile));
  DataSource()->Enqueue(std::make_shared<CheckStageClearAction>());
  return true;
}

bool UpdateScoreCommandExecutor::Execute(const UpdateScoreCommand& request) {
  MainGameData& data = Match();
  const int old = data.score;
  data.score = old + request.score;
  DataSource()->AddEvent(UpdateScoreEvent(old, data.score, true));
  return true;
}

bool CheckShiftTilesCommandExecutor::Execute(const CheckShiftTilesCommand& /*request*/) {
  MainGameData& data = Match();
  auto& tiles = data.tiles;

  std::vector<TileRef> fallen;
  for (int c = 0; c < kW; ++c) {
    int gap = 0;
    for (int r = 0; r < kH; ++r) {
      if (!tiles[c][r]) {
        ++gap;
      } else if (gap > 0) {
        TileRef& target = tiles[c][r - gap];
        target = std::move(tiles[c][r]);
        target->pos = TilePos(c, r - gap);
        fallen.push_back(target);
      }
    }
  }
  if (!fallen.empty()) DataSource()->AddEvent(MoveTilesEvent(std::move(fallen), true));

  std::vector<TileRef> shifted;
  int empty = 0;
  for (int c = 0; c < kW; ++c) {
    if (!tiles[c][0]) {
      ++empty;
    } else if (empty > 0) {
      for (int r = 0; r < kH && tiles[c][r]; ++r) {
        TileRef& target = tiles[c - empty][r];
        target = std::move(tiles[c][r]);
        target->pos = TilePos(c - empty, r);
        shifted.push_back(target);
      }
    }
  }
  if (!shifted.empty()) DataSource()->AddEvent(MoveTilesEvent(std::move(shifted), false));
  return true;
}

}  // namespace Tessel
