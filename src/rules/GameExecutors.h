#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "hub/IDataSource.h"
#include "hub/IGameHub.h"
#include "hub/RequestHandler.h"
#include "rules/GameRequests.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"
#include "rules/SaveGameFormat.h"

namespace Tessel {

// Taps, removal and collapse.

class TapOnTileActionExecutor final : public GameCore::ActionExecutor<TapOnTileAction> {
 public:
  // The group of same-coloured tiles around (c, r): the tapped tile first, then level by level,
  // neighbours left, right, below, above. Empty unless it holds 2 or more tiles.
  static std::vector<TileRef> GetSelectingTiles(const MainGameData& data, int c, int r);

 protected:
  bool Execute(const TapOnTileAction& request) override;

 private:
  void SingleTap(MainGameData& data, TilePos pos);
  void TwoTap(MainGameData& data, TilePos pos);
  void RemoveGroup(MainGameData& data, TileRef mainTile);
};

class DestroyTilesCommandExecutor final : public GameCore::CommandExecutor<DestroyTilesCommand> {
 protected:
  bool Execute(const DestroyTilesCommand& request) override;
};

class UpdateScoreCommandExecutor final : public GameCore::CommandExecutor<UpdateScoreCommand> {
 protected:
  bool Execute(const UpdateScoreCommand& request) override;
};

class CheckShiftTilesCommandExecutor final : public GameCore::CommandExecutor<CheckShiftTilesCommand> {
 protected:
  bool Execute(const CheckShiftTilesCommand& request) override;
};

// Stage progression.

class CheckStageClearActionExecutor final : public GameCore::ActionExecutor<CheckStageClearAction> {
 protected:
  bool Execute(const CheckStageClearAction& request) override;
};

class CheckEndStateActionExecutor final : public GameCore::ActionExecutor<CheckEndStateAction> {
 public:
  // Some tile has a same-coloured neighbour.
  static bool HasMove(const MainGameData& data);

 protected:
  bool Execute(const CheckEndStateAction& request) override;
};

class CalculateBonusScoreCommandExecutor final
    : public GameCore::CommandExecutor<CalculateBonusScoreCommand> {
 public:
  // 2000 - 20 * n^2; may be 0 or less.
  static int Bonus(int remainingTiles);

 protected:
  bool Execute(const CalculateBonusScoreCommand& request) override;
};

class NewStateCommandExecutor final : public GameCore::CommandExecutor<NewStateCommand> {
 public:
  // Counts a stage set-up in the player record, then names the powerup this stage unlocks.
  static PowerupType GetUnlockPowerupType(UserData& user, const LevelConfig& config, int stage);
  // Two 3 x 2 blocks of colour 0 joined by one colour-4 tile at (5, 3); the rest at random.
  static void GenerateChangeColorTutorialBoard(MainGameData& data);

 protected:
  bool Execute(const NewStateCommand& request) override;
};

class CheckShowChestActionExecutor final : public GameCore::ActionExecutor<CheckShowChestAction> {
 protected:
  bool Execute(const CheckShowChestAction& request) override;
};

class CheckShowRandomGiftActionExecutor final : public GameCore::ActionExecutor<CheckShowRandomGiftAction> {
 protected:
  bool Execute(const CheckShowRandomGiftAction& request) override;
};

// Match lifecycle.

class NewGameActionExecutor final : public GameCore::ActionExecutor<NewGameAction> {
 public:
  // A match at stage 0 on a random board, with its sprite variants drawn, in play.
  static std::shared_ptr<MainGameData> NewMatchData();

 protected:
  bool Execute(const NewGameAction& request) override;
};

class NewCustomGameActionExecutor final : public GameCore::ActionExecutor<NewCustomGameAction> {
 public:
  // Marks the record as the one being played and saves the player record.
  static void CreateMatchRecord(UserData& user, const MatchRecord& record);

 protected:
  bool Execute(const NewCustomGameAction& request) override;
};

namespace SaveGameLoading {
// Reads a saved match of type T; the board game's form is SaveGameFormat.
template <typename T>
std::shared_ptr<T> Read(std::string_view text, const SerializerSettings& settings);
template <>
inline std::shared_ptr<MainGameData> Read<MainGameData>(std::string_view text,
                                                        const SerializerSettings& settings) {
  return SaveGameFormat::Deserialize(text, settings);
}
// A saved match that could not be used is moved aside once, as "<file>.bad", for diagnosis.
void SetAside(const std::filesystem::path& path, std::string_view reason);
std::optional<std::string> ReadText(const std::filesystem::path& path);
}  // namespace SaveGameLoading

template <typename T>
class LoadGameActionExecutor final : public GameCore::ActionExecutor<LoadGameAction> {
 protected:
  bool IsValid(const LoadGameAction& request) override {
    std::error_code error;
    return std::filesystem::exists(request.FilePath(), error);
  }

  // A file that cannot be read, parsed or trusted counts as no file at all: the turn is invalid and
  // the caller starts a new match.
  bool Execute(const LoadGameAction& request) override {
    const auto path = request.FilePath();
    const auto text = SaveGameLoading::ReadText(path);
    if (!text) {
      SaveGameLoading::SetAside(path, "the file cannot be read");
      return false;
    }
    std::shared_ptr<T> data;
    try {
      data = SaveGameLoading::Read<T>(*text, request.settings ? *request.settings : SerializerSettings{});
    } catch (const SaveGameError& error) {
      SaveGameLoading::SetAside(path, error.what());
      return false;
    }
    this->DataSource()->ReplaceGameData(std::move(data));
    return true;
  }
};

class RemapDataActionExecutor final : public GameCore::ActionExecutor<RemapDataAction> {
 protected:
  bool Execute(const RemapDataAction& request) override;
};

class SaveGameActionExecutor final : public GameCore::ActionExecutor<SaveGameAction> {
 protected:
  bool Execute(const SaveGameAction& request) override;
};

class LogBoardActionExecutor final : public GameCore::ActionExecutor<LogBoardAction> {
 protected:
  bool Execute(const LogBoardAction& request) override;
};

// Powerups.

class ChangeColorPowerupCommandExecutor final : public GameCore::CommandExecutor<ChangeColorPowerupCommand> {
 protected:
  bool Execute(const ChangeColorPowerupCommand& request) override;
};

class ShuffleBoardPowerupCommandExecutor final
    : public GameCore::CommandExecutor<ShuffleBoardPowerupCommand> {
 protected:
  bool Execute(const ShuffleBoardPowerupCommand& request) override;
};

class RocketPowerupCommandExecutor final : public GameCore::CommandExecutor<RocketPowerupCommand> {
 protected:
  bool Execute(const RocketPowerupCommand& request) override;
};

class BombPowerupCommandExecutor final : public GameCore::CommandExecutor<BombPowerupCommand> {
 protected:
  bool Execute(const BombPowerupCommand& request) override;
};

// Registers every executor of the board rules, in the game scene's order (its own scene set-up
// executor goes first, before this call).
void RegisterRuleExecutors(GameCore::IGameHub& hub);

}  // namespace Tessel
