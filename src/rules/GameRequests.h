#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hub/Requests.h"
#include "persistence/UserData.h"
#include "rules/SaveGameFormat.h"
#include "rules/Tile.h"
#include "rules/TilePos.h"

namespace Tessel {

// Taps and removal.

// (-1, -1) asks to clear the selection.
class TapOnTileAction final : public GameCore::Requests::Action {
 public:
  TapOnTileAction() = default;
  explicit TapOnTileAction(TilePos pos) : pos(pos) {}
  TilePos pos;
};

class DestroyTilesCommand final : public GameCore::Requests::Command {
 public:
  DestroyTilesCommand() = default;
  DestroyTilesCommand(std::vector<TileRef> tiles, TileRef mainTile)
      : tiles(std::move(tiles)), mainTile(std::move(mainTile)) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  // Each TileRef shares ownership of the block its tile was dealt in, so these tiles stay valid
  // after the board has let go of them.
  std::vector<TileRef> tiles;
  TileRef mainTile;
};

class UpdateScoreCommand final : public GameCore::Requests::Command {
 public:
  UpdateScoreCommand() = default;
  explicit UpdateScoreCommand(int score) : score(score) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  int score = 0;
};

class CheckShiftTilesCommand final : public GameCore::Requests::Command {
 public:
  GameCore::RequestPtr Reverse() const override { return nullptr; }
};

// Stage progression.

class CheckStageClearAction final : public GameCore::Requests::Action {
 public:
  bool ModifyData() const override { return true; }
};

class CheckEndStateAction final : public GameCore::Requests::Action {};

// The number of tiles left is not part of the request, so the result depends on the board as it
// stands when the command runs.
class CalculateBonusScoreCommand final : public GameCore::Requests::Command {
 public:
  GameCore::RequestPtr Reverse() const override { return nullptr; }
};

// advanceStage false replays the current stage (the continue after a lost stage).
class NewStateCommand final : public GameCore::Requests::Command {
 public:
  NewStateCommand() = default;
  explicit NewStateCommand(bool advanceStage) : advanceStage(advanceStage) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  bool advanceStage = true;
};

class CheckShowChestAction final : public GameCore::Requests::Action {};

class CheckShowRandomGiftAction final : public GameCore::Requests::Action {};

// A standing end-of-turn request: a turn that takes the score past the player's best stores it.
class CheckHighScoreAction final : public GameCore::Requests::Action {};

// Match lifecycle.

class NewGameAction final : public GameCore::Requests::Action {
 public:
  bool ModifyData() const override { return true; }
};

// A stored match to be started again, as the menu hands it to the game scene: the match record and
// the coins it costs (0: none).
struct CustomGame {
  MatchRecord record;
  int price = 0;
};

class NewCustomGameAction final : public GameCore::Requests::Action {
 public:
  NewCustomGameAction() = default;
  explicit NewCustomGameAction(std::shared_ptr<MatchRecord> record, int price = 0)
      : record(std::move(record)), price(price) {}
  bool ModifyData() const override { return true; }

  // The stored match to continue; the entry of the player record's list that it names becomes the
  // playing one.
  std::shared_ptr<MatchRecord> record;
  // Paid in the turn that starts the match, so that the coins and the match are saved together; the
  // turn is refused, changing nothing, when the coins are short.
  int price = 0;
};

// The board of the day: one stage, dealt by the rules' stream, which the hub's owner seeded for that
// day. The daily is a match of its own; the player's stored matches are left alone.
class NewDailyGameAction final : public GameCore::Requests::Action {
 public:
  bool ModifyData() const override { return true; }
};

class LoadGameAction final : public GameCore::Requests::Action {
 public:
  // The arguments come settings first, but the members are set in declaration order, fileName
  // before settings; both are moved in.
  LoadGameAction(SerializerSettingsPtr settings, std::string fileName)
      : fileName(std::move(fileName)), settings(std::move(settings)) {}

  // In the rules' file store.
  std::string fileName;
  SerializerSettingsPtr settings;
};

class RemapDataAction final : public GameCore::Requests::Action {};

class SaveGameAction final : public GameCore::Requests::Action {
 public:
  SaveGameAction(SerializerSettingsPtr settings, std::string fileName, bool deleteWhenEnded)
      : fileName(std::move(fileName)), deleteWhenEnded(deleteWhenEnded), settings(std::move(settings)) {}

  // In the rules' file store.
  std::string fileName;
  // False keeps a lost match on disk, its continue still open, until DiscardLostMatchAction.
  bool deleteWhenEnded = true;
  SerializerSettingsPtr settings;
};

// The player declined the continue of a lost match: its saved file goes. Invalid while the match
// is not lost.
class DiscardLostMatchAction final : public GameCore::Requests::Action {
 public:
  explicit DiscardLostMatchAction(std::string fileName) : fileName(std::move(fileName)) {}

  std::string fileName;
};

class LogBoardAction final : public GameCore::Requests::Action {};

// Powerups.

class ChangeColorPowerupCommand final : public GameCore::Requests::Command {
 public:
  ChangeColorPowerupCommand() = default;
  ChangeColorPowerupCommand(TilePos pos, int newTypeId) : pos(pos), newTypeId(newTypeId) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  TilePos pos;
  // Stored as given, with no range check here; a freshly dealt board uses colours 0 to 4, from id
  // / 20 over ids 0 to 99.
  int newTypeId = 0;
};

class ShuffleBoardPowerupCommand final : public GameCore::Requests::Command {
 public:
  ShuffleBoardPowerupCommand() = default;
  explicit ShuffleBoardPowerupCommand(TilePos pos) : pos(pos) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  TilePos pos;
};

class RocketPowerupCommand final : public GameCore::Requests::Command {
 public:
  RocketPowerupCommand() = default;
  explicit RocketPowerupCommand(TilePos pos) : pos(pos) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  TilePos pos;
};

class BombPowerupCommand final : public GameCore::Requests::Command {
 public:
  BombPowerupCommand() = default;
  explicit BombPowerupCommand(TilePos pos) : pos(pos) {}
  GameCore::RequestPtr Reverse() const override { return nullptr; }

  TilePos pos;
};

}  // namespace Tessel
