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
#include "rules/RuleContext.h"
#include "rules/SaveGameFormat.h"

namespace Tessel {

// Taps, removal and collapse.

class TapOnTileActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<TapOnTileAction>> {
 public:
  using RuleExecutor::RuleExecutor;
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

class DestroyTilesCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<DestroyTilesCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const DestroyTilesCommand& request) override;
};

class UpdateScoreCommandExecutor final : public RuleExecutor<GameCore::CommandExecutor<UpdateScoreCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const UpdateScoreCommand& request) override;
};

class CheckShiftTilesCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<CheckShiftTilesCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const CheckShiftTilesCommand& request) override;
};

// Stage progression.

class CheckStageClearActionExecutor final
    : public RuleExecutor<GameCore::ActionExecutor<CheckStageClearAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const CheckStageClearAction& request) override;
};

class CheckEndStateActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<CheckEndStateAction>> {
 public:
  using RuleExecutor::RuleExecutor;
  // Some tile has a same-coloured neighbour.
  static bool HasMove(const MainGameData& data);

 protected:
  bool Execute(const CheckEndStateAction& request) override;
};

class CalculateBonusScoreCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<CalculateBonusScoreCommand>> {
 public:
  using RuleExecutor::RuleExecutor;
  // 2000 - 20 * n^2; may be 0 or less.
  static int Bonus(int remainingTiles);

 protected:
  bool Execute(const CalculateBonusScoreCommand& request) override;
};

class NewStateCommandExecutor final : public RuleExecutor<GameCore::CommandExecutor<NewStateCommand>> {
 public:
  using RuleExecutor::RuleExecutor;
  // Counts a stage set-up in the player record, then names the powerup this stage unlocks.
  static PowerupType GetUnlockPowerupType(UserData& user, const LevelConfig& config, int stage);
  // Two 3 x 2 blocks of colour 0 joined by one colour-4 tile at (5, 3); the rest at random.
  static void GenerateChangeColorTutorialBoard(MainGameData& data, Platform::IRandom& random);

 protected:
  bool Execute(const NewStateCommand& request) override;
};

class CheckShowChestActionExecutor final
    : public RuleExecutor<GameCore::ActionExecutor<CheckShowChestAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const CheckShowChestAction& request) override;
};

class CheckShowRandomGiftActionExecutor final
    : public RuleExecutor<GameCore::ActionExecutor<CheckShowRandomGiftAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const CheckShowRandomGiftAction& request) override;
};

class CheckHighScoreActionExecutor final
    : public RuleExecutor<GameCore::ActionExecutor<CheckHighScoreAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const CheckHighScoreAction& request) override;
};

// Match lifecycle.

class NewGameActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<NewGameAction>> {
 public:
  using RuleExecutor::RuleExecutor;
  // A match at stage 0 on a random board, with its sprite variants drawn, in play.
  static std::shared_ptr<MainGameData> NewMatchData(Platform::IRandom& random);

 protected:
  bool Execute(const NewGameAction& request) override;
};

class NewCustomGameActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<NewCustomGameAction>> {
 public:
  using RuleExecutor::RuleExecutor;
  // Marks the record as the one being played and saves the player record.
  static void CreateMatchRecord(UserData& user, const MatchRecord& record);

 protected:
  bool Execute(const NewCustomGameAction& request) override;
};

class NewDailyGameActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<NewDailyGameAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  // Only in a daily hub.
  bool IsValid(const NewDailyGameAction& request) override;
  bool Execute(const NewDailyGameAction& request) override;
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
}  // namespace SaveGameLoading

template <typename T>
class LoadGameActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<LoadGameAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool IsValid(const LoadGameAction& request) override { return Rules().Store().Exists(request.fileName); }

  // A file that cannot be read, parsed or trusted counts as no file at all: the turn is invalid and
  // the caller starts a new match.
  bool Execute(const LoadGameAction& request) override {
    IFileStore& store = Rules().Store();
    const auto text = store.Read(request.fileName);
    if (!text) {
      store.SetAside(request.fileName, "the file cannot be read");
      return false;
    }
    std::shared_ptr<T> data;
    try {
      data = SaveGameLoading::Read<T>(*text, request.settings ? *request.settings : SerializerSettings{});
    } catch (const SaveGameError& error) {
      store.SetAside(request.fileName, error.what());
      return false;
    }
    const int version = data->Version();
    DataSource()->ReplaceGameData(std::move(data));
    if (ReplayRecorder* replay = Rules().Replay()) {
      const Platform::SeededRandom* random = Rules().SeededRandom();
      if (random)
        replay->Restored(*text, store.Read(ReplayFormat::FileBeside(request.fileName)), random->GetState(),
                         Rules().Levels(), Rules().Player(), Rules().Wallet(), version);
      else
        replay->Drop();
    }
    return true;
  }
};

class RemapDataActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<RemapDataAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const RemapDataAction& request) override;
};

class SaveGameActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<SaveGameAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const SaveGameAction& request) override;
};

class DiscardLostMatchActionExecutor final
    : public RuleExecutor<GameCore::ActionExecutor<DiscardLostMatchAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const DiscardLostMatchAction& request) override;
};

class LogBoardActionExecutor final : public RuleExecutor<GameCore::ActionExecutor<LogBoardAction>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const LogBoardAction& request) override;
};

// Powerups.

class ChangeColorPowerupCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<ChangeColorPowerupCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const ChangeColorPowerupCommand& request) override;
};

class ShuffleBoardPowerupCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<ShuffleBoardPowerupCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const ShuffleBoardPowerupCommand& request) override;
};

class RocketPowerupCommandExecutor final
    : public RuleExecutor<GameCore::CommandExecutor<RocketPowerupCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const RocketPowerupCommand& request) override;
};

class BombPowerupCommandExecutor final : public RuleExecutor<GameCore::CommandExecutor<BombPowerupCommand>> {
 public:
  using RuleExecutor::RuleExecutor;

 protected:
  bool Execute(const BombPowerupCommand& request) override;
};

// Registers every executor of the board rules on `hub`, with the context they use, in the game
// scene's order (its own scene set-up executor goes first, before this call).
void RegisterRuleExecutors(GameCore::GameHub<MainGameData>& hub, RuleContext context);

}  // namespace Tessel
