#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/TouchSignals.h"
#include "hub/GameHub.h"
#include "platform/engine/Node.h"
#include "platform/random/Random.h"
#include "rules/GameSignals.h"
#include "rules/MainGameData.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "scene/MainGameSharedData.h"
#include "ui/PresentationSignals.h"

namespace Tessel {

// The game scene's event handlers, in the order the controller registers them with the hub.
enum class EventHandlerSlot : std::size_t {
  NewGame,
  NewState,
  TapOnTile,
  DestroyTiles,
  UpdateScore,
  UpdateScoreDescription,
  UpdateBoard,
  UpdateStage,
  UpdateCoin,
  UpdatePowerupState,
  MoveTiles,
  EndGame,
  ChangeColorPowerup,
  ShuffleBoardPowerup,
  RocketPowerup,
  BombPowerup,
  SelectPowerup,
  CalculateBonusScore,
  StageClear,
  UnlockItem,
  ChangeColorTutorial,
  GenericTutorial,
  ShowRandomGift,
  ShowChest,
  UpdateMatchRecord,
  DailyEnd,
};

// The game scene's root behaviour: owns the scene's hub, starts the match and turns touches and
// powerup buttons into requests. With a DailyBoard::Request in the memory cache it plays that day's board
// instead, on a stream of its own seeded from the day and with a saved match of its own.
class MainGameController final : public Platform::Engine::Component {
 public:
  static constexpr std::size_t kEventHandlerCount = static_cast<std::size_t>(EventHandlerSlot::DailyEnd) + 1;
  using EventHandlerFactory = std::function<GameCore::EventHandlerPtr()>;

  // Shared by the save and load requests.
  static const SerializerSettingsPtr& serializerSettings();

  // The event handlers in registration order. The board's own are filled in; the handlers that come
  // with later parts of the game fill their slots before the scene starts.
  static std::array<EventHandlerFactory, kEventHandlerCount>& EventHandlerTable();
  static EventHandlerFactory& EventHandlerAt(EventHandlerSlot slot);
  static void SetEventHandler(EventHandlerSlot slot, EventHandlerFactory factory);
  template <typename Handler>
  static void SetEventHandler(EventHandlerSlot slot) {
    SetEventHandler(slot, [] { return std::make_shared<Handler>(); });
  }

  // Registers the level configuration in the locator.
  // `rules` is the rules' own random stream, which the run's mode owns.
  MainGameController(std::shared_ptr<MainGameSharedData> sharedData,
                     std::shared_ptr<Platform::IRandom> rules);

  void Start() override;
  void OnDestroy() override;

  void OnPowerupChangeColorPressed() { SelectPowerup(PowerupType::ChangeColor); }
  void OnPowerupShuffleBoardPressed() { SelectPowerup(PowerupType::Shuffle); }
  void OnPowerupRocketPressed() { SelectPowerup(PowerupType::Rocket); }
  void OnPowerupBombPressed() { SelectPowerup(PowerupType::Bomb); }

  void OnTouchBegan(const GameCore::TouchBeganSignal& signal);
  void OnItemUpdated(const ItemUpdatedSignal& signal);
  void OnThemeUpdated(const UpdateThemeSignal& signal);
  void SelectPowerup(PowerupType type);
  // The back button once no popup is open: ends a powerup tutorial, else disarms the armed powerup
  // (closing the colour chooser with it). False when there was nothing to cancel.
  bool CancelOnBack();

  GameCore::GameHub<MainGameData>* Hub() const { return _gameHub.get(); }
  const std::shared_ptr<MainGameSharedData>& SharedData() const { return _sharedData; }
  // The running match's replay as of its last save.
  const ReplayRecorder& Replay() const { return *_replay; }
  // Something outside the rules moved the match or its stream (the developer console).
  void RestartReplay() { _replay->StartAtSave(); }

 private:
  void InitGameHub();
  void InitGame();
  void InitDaily(std::int64_t day);
  void InitEvents();
  // The tile at `pos` is shown resting on its cell.
  bool TileRestsInView(TilePos pos) const;

  std::unique_ptr<GameCore::GameHub<MainGameData>> _gameHub;
  std::shared_ptr<MainGameSharedData> _sharedData;
  std::shared_ptr<Platform::IRandom> _rulesRandom;
  std::shared_ptr<ReplayRecorder> _replay = std::make_shared<ReplayRecorder>();
  bool _eventsBound = false;
};

}  // namespace Tessel
