#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "hub/IGameEvent.h"
#include "rules/PowerupType.h"
#include "rules/Tile.h"

// The events the board rules raise. Each lists its public fields once in VisitFields, so tools can
// write them out without a copy of the field list.
namespace Tessel {

// isSelecting true: highlight the group (none clears it); false with a group: it is about to go.
struct TapOnTileEvent final : GameCore::IGameEvent {
  TapOnTileEvent(std::vector<TileRef> selectingTiles, bool isSelecting)
      : selectingTiles(std::move(selectingTiles)), isSelecting(isSelecting) {}
  // Empty stands for none.
  std::vector<TileRef> selectingTiles;
  bool isSelecting;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("selectingTiles", self.selectingTiles);
    v("isSelecting", self.isSelecting);
  }
};

// Tiles in the highlighted group, 0 for none.
struct UpdateScoreDescriptionEvent final : GameCore::IGameEvent {
  explicit UpdateScoreDescriptionEvent(int total) : total(total) {}
  int total;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("total", self.total);
  }
};

// The tiles left the board; their pos still names the cell they left.
struct DestroyTilesEvent final : GameCore::IGameEvent {
  DestroyTilesEvent(std::vector<TileRef> tiles, TileRef mainTile)
      : tiles(std::move(tiles)), mainTile(std::move(mainTile)) {}
  std::vector<TileRef> tiles;
  TileRef mainTile;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("tiles", self.tiles);
    v("mainTile", self.mainTile);
  }
};

struct UpdateScoreEvent final : GameCore::IGameEvent {
  UpdateScoreEvent(int oldScore, int newScore, bool anim)
      : oldScore(oldScore), newScore(newScore), anim(anim) {}
  int oldScore;
  int newScore;
  bool anim;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("oldScore", self.oldScore);
    v("newScore", self.newScore);
    v("anim", self.anim);
  }
};

// Each tile's pos is its new cell; easeBack true for the fall, false for the close-up.
struct MoveTilesEvent final : GameCore::IGameEvent {
  MoveTilesEvent(std::vector<TileRef> tiles, bool easeBack) : tiles(std::move(tiles)), easeBack(easeBack) {}
  std::vector<TileRef> tiles;
  bool easeBack;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("tiles", self.tiles);
    v("easeBack", self.easeBack);
  }
};

struct StageClearEvent final : GameCore::IGameEvent {
  StageClearEvent(bool show, bool anim) : show(show), anim(anim) {}
  bool show;
  bool anim;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("show", self.show);
    v("anim", self.anim);
  }
};

// remainTiles column by column, bottom to top; oldScore is the score before the bonus.
struct CalculateBonusScoreEvent final : GameCore::IGameEvent {
  CalculateBonusScoreEvent(std::vector<TileRef> remainTiles, int oldScore)
      : remainTiles(std::move(remainTiles)), oldScore(oldScore) {}
  std::vector<TileRef> remainTiles;
  int oldScore;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("remainTiles", self.remainTiles);
    v("oldScore", self.oldScore);
  }
};

struct EndGameEvent final : GameCore::IGameEvent {
  EndGameEvent(int score, int target) : score(score), target(target) {}
  int score;
  int target;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("score", self.score);
    v("target", self.target);
  }
};

// The daily board of `day` is over: it ended with this score (bonus included) and these tiles left.
struct DailyEndEvent final : GameCore::IGameEvent {
  DailyEndEvent(std::int64_t day, int score, int tilesLeft) : day(day), score(score), tilesLeft(tilesLeft) {}
  std::int64_t day;
  int score;
  int tilesLeft;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("day", self.day);
    v("score", self.score);
    v("tilesLeft", self.tilesLeft);
  }
};

#define TESSEL_EMPTY_EVENT(Name)             \
  struct Name final : GameCore::IGameEvent { \
    template <typename Self, typename V>     \
    static void VisitFields(Self&, V&) {}    \
  }

TESSEL_EMPTY_EVENT(NewStateEvent);
// The whole board was replaced.
TESSEL_EMPTY_EVENT(NewGameEvent);
TESSEL_EMPTY_EVENT(UpdateStageEvent);
TESSEL_EMPTY_EVENT(UpdateMatchRecordEvent);
TESSEL_EMPTY_EVENT(ShowChestEvent);
TESSEL_EMPTY_EVENT(ShowRandomGiftEvent);
TESSEL_EMPTY_EVENT(UpdateCoinEvent);
// Every tile's pos may have changed.
TESSEL_EMPTY_EVENT(ShuffleBoardPowerupEvent);

#undef TESSEL_EMPTY_EVENT

struct UnlockItemEvent final : GameCore::IGameEvent {
  explicit UnlockItemEvent(PowerupType type) : type(type) {}
  PowerupType type;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("type", self.type);
  }
};

// queue false refreshes the buttons at once; the rules never ask for more.
struct UpdatePowerupStateEvent final : GameCore::IGameEvent {
  explicit UpdatePowerupStateEvent(bool queue = false) : queue(queue) {}
  bool queue;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("queue", self.queue);
  }
};

// The tile's typeId has just been changed.
struct ChangeColorPowerupEvent final : GameCore::IGameEvent {
  explicit ChangeColorPowerupEvent(TileRef tile) : tile(std::move(tile)) {}
  TileRef tile;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("tile", self.tile);
  }
};

// Tiles of one column, bottom to top.
struct RocketPowerupEvent final : GameCore::IGameEvent {
  RocketPowerupEvent(std::vector<TileRef> tiles, int score) : tiles(std::move(tiles)), score(score) {}
  std::vector<TileRef> tiles;
  int score;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("tiles", self.tiles);
    v("score", self.score);
  }
};

struct BombPowerupEvent final : GameCore::IGameEvent {
  BombPowerupEvent(TileRef mainTile, std::vector<TileRef> tiles, int score)
      : mainTile(std::move(mainTile)), tiles(std::move(tiles)), score(score) {}
  TileRef mainTile;
  std::vector<TileRef> tiles;
  int score;

  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("mainTile", self.mainTile);
    v("tiles", self.tiles);
    v("score", self.score);
  }
};

}  // namespace Tessel
