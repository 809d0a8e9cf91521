#include "scene/MainGameController.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "persistence/DailyRecord.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSystem.h"
#include "persistence/MemCache.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "rules/DailyBoard.h"
#include "rules/GameExecutors.h"
#include "rules/GameRequests.h"
#include "rules/GameUtils.h"
#include "rules/Wallet.h"
#include "scene/BoardEventHandlers.h"
#include "scene/BoardPresentation.h"
#include "scene/InitGameAction.h"
#include "scene/PowerupHandlers.h"
#include "scene/SceneEvents.h"
#include "ui/IAudioSystem.h"
#include "ui/TutorialTipPopupUI.h"

namespace Tessel {

using GameCore::SignalHandler;
using GameCore::SignalHub;

// Built once, on the first call. Saving and loading take the same settings, so the type names
// written into a save are read back under the same rules.
const SerializerSettingsPtr& MainGameController::serializerSettings() {
  static const SerializerSettingsPtr settings = [] {
    auto s = std::make_shared<SerializerSettings>();
    s->typeNameHandling = TypeNameHandling::Auto;
    s->typeNameAssemblyFormat = TypeNameAssemblyFormat::Simple;
    return SerializerSettingsPtr(s);
  }();
  return settings;
}

namespace {
template <typename H>
MainGameController::EventHandlerFactory Make() {
  return [] { return std::make_shared<H>(); };
}

// What a board touch asks for while the powerup is armed (none: a plain tap); null for the colour
// change, which opens its chooser instead.
GameCore::RequestPtr TouchRequest(PowerupType armed, TilePos pos) {
  switch (armed) {
    case PowerupType::None:
      return std::make_shared<TapOnTileAction>(pos);
    case PowerupType::Shuffle:
      return std::make_shared<ShuffleBoardPowerupCommand>(pos);
    case PowerupType::Rocket:
      return std::make_shared<RocketPowerupCommand>(pos);
    case PowerupType::Bomb:
      return std::make_shared<BombPowerupCommand>(pos);
    case PowerupType::ChangeColor:
      break;
  }
  return nullptr;
}
}  // namespace

std::array<MainGameController::EventHandlerFactory, MainGameController::kEventHandlerCount>&
MainGameController::EventHandlerTable() {
  // The table lives as long as the program, so a slot set once serves later scenes too. A hub
  // takes its handlers when it is built, so a change made after that reaches only the next hub.
  static std::array<EventHandlerFactory, kEventHandlerCount> table = [] {
    std::array<EventHandlerFactory, kEventHandlerCount> t{};
    auto set = [&t](EventHandlerSlot slot, EventHandlerFactory factory) {
      t.at(static_cast<std::size_t>(slot)) = std::move(factory);
    };
    set(EventHandlerSlot::NewGame, Make<NewGameEventHandler>());
    set(EventHandlerSlot::TapOnTile, Make<TapOnTileEventHandler>());
    set(EventHandlerSlot::DestroyTiles, Make<DestroyTilesEventHandler>());
    set(EventHandlerSlot::UpdateBoard, Make<UpdateBoardEventHandler>());
    set(EventHandlerSlot::UpdateCoin, Make<UpdateCoinEventHandler>());
    set(EventHandlerSlot::MoveTiles, Make<MoveTilesEventHandler>());
    set(EventHandlerSlot::UpdateMatchRecord, Make<UpdateMatchRecordEventHandler>());
    return t;
  }();
  return table;
}

MainGameController::EventHandlerFactory& MainGameController::EventHandlerAt(EventHandlerSlot slot) {
  return EventHandlerTable().at(static_cast<std::size_t>(slot));
}

void MainGameController::SetEventHandler(EventHandlerSlot slot, EventHandlerFactory factory) {
  EventHandlerAt(slot) = std::move(factory);
}

MainGameController::MainGameController(std::shared_ptr<MainGameSharedData> sharedData,
                                       std::shared_ptr<Platform::IRandom> rules)
    : _sharedData(std::move(sharedData)), _rulesRandom(std::move(rules)) {
  if (auto audio = GameCore::Locator<IAudioSystem>::Instance()) audio->SetMusicVolume(0.8f);
}

void MainGameController::Start() {
  std::shared_ptr<DailyBoard::Request> daily;
  try {
    daily = MemCache::Get<DailyBoard::Request>(DailyBoard::kCacheKey, true);
  } catch (const std::bad_cast&) {
    Platform::Log::Warning("The daily match in the memory cache is not a day; starting as usual");
  }
  if (daily) {
    _sharedData->dailyDay = daily->day;
    _replay->PlaysDaily(daily->day);
    _rulesRandom = std::make_shared<Platform::SeededRandom>(DailyBoard::Seed(daily->day));
    if (UIController* ui = _sharedData->uiController) {
      // A daily has no powerups, so no buttons for them.
      for (PowerupType type :
           {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb})
        if (PowerupCellUI* cell = ui->GetPowerupCellUI(type)) cell->GetNode()->SetActive(false);
      if (auto system = GameCore::Locator<IDataSystem>::Instance())
        ui->UseBest(system->Get<DailyRecord>()->BestOf(daily->day));
    }
  }
  InitGameHub();
  InitGame();
  InitEvents();
}

void MainGameController::InitGameHub() {
  _gameHub = std::make_unique<GameCore::GameHub<MainGameData>>();
  // A turn's saves reach the disk together: a powerup's stock with the board it changed, a paid
  // restart with the match it starts.
  _gameHub->SetTurnScope([] {
    return std::make_shared<Platform::BackgroundWriter::Group>(Platform::BackgroundWriter::Shared());
  });
  _gameHub->SetControllerData(_sharedData);
  _gameHub->Register(std::make_shared<InitGameActionExecutor>());
  RuleContext rules;
  rules.levels = _sharedData ? _sharedData->levelConfig : nullptr;
  rules.records = GameCore::Locator<IDataSystem>::Instance();
  rules.wallet = GameCore::Locator<Wallet>::Instance();
  rules.random = _rulesRandom.get();
  rules.store =
      std::make_shared<FolderFileStore>(Platform::DataFolder::Get(), Platform::BackgroundWriter::Shared());
  rules.dailyDay = _sharedData->dailyDay;
  rules.replay = _replay;
  RegisterRuleExecutors(*_gameHub, std::move(rules));
  for (const auto& factory : EventHandlerTable())
    if (factory) _gameHub->Register(factory());
}

void MainGameController::InitGame() {
  _sharedData->SetGameData(_gameHub->GameData());
  _gameHub->Process(std::make_shared<InitGameAction>(_sharedData));
  if (_sharedData->dailyDay) {
    InitDaily(*_sharedData->dailyDay);
    return;
  }
  _gameHub->EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
  _gameHub->EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
  // A lost match stays on disk until its popup is declined, so that its continue survives a
  // closed game (the lost-stage presentation discards it).
  _gameHub->EnqueueEndTurn(
      std::make_shared<SaveGameAction>(serializerSettings(), SaveGameFormat::kFileName, false));
  _gameHub->EnqueueEndTurn(std::make_shared<LogBoardAction>());

  std::shared_ptr<CustomGame> custom;
  try {
    custom = MemCache::Get<CustomGame>("custom_game", true);
  } catch (const std::bad_cast&) {
    Platform::Log::Warning("The custom match in the memory cache is not a stored match; starting as usual");
  }
  if (custom && _gameHub
                    ->Process(std::make_shared<NewCustomGameAction>(
                        std::make_shared<MatchRecord>(custom->record), custom->price))
                    .isValid)
    return;
  if (_gameHub->Process(std::make_shared<LoadGameAction>(serializerSettings(), SaveGameFormat::kFileName))
          .isValid) {
    _sharedData->resumingMatch = true;
    _gameHub->Process(std::make_shared<RemapDataAction>());
    _sharedData->resumingMatch = false;
  } else
    _gameHub->Process(std::make_shared<NewGameAction>());
}

void MainGameController::InitDaily(std::int64_t day) {
  // The daily keeps its own file, so the normal saved match is never touched; a board of another
  // day, or a finished one, is not resumed.
  _gameHub->EnqueueEndTurn(
      std::make_shared<SaveGameAction>(serializerSettings(), DailyBoard::kFileName, true));
  _gameHub->EnqueueEndTurn(std::make_shared<LogBoardAction>());
  auto system = GameCore::Locator<IDataSystem>::Instance();
  const bool resumable = system && system->Get<DailyRecord>()->playingDay == day;
  if (resumable &&
      _gameHub->Process(std::make_shared<LoadGameAction>(serializerSettings(), DailyBoard::kFileName))
          .isValid) {
    _sharedData->resumingMatch = true;
    _gameHub->Process(std::make_shared<RemapDataAction>());
    _sharedData->resumingMatch = false;
    return;
  }
  _gameHub->Process(std::make_shared<NewDailyGameAction>());
}

void MainGameController::InitEvents() {
  SignalHub::Bind(SignalHandler<GameCore::TouchBeganSignal>::From<&MainGameController::OnTouchBegan>(this),
                  false);
  SignalHub::Bind(SignalHandler<ItemUpdatedSignal>::From<&MainGameController::OnItemUpdated>(this), false);
  SignalHub::Bind(SignalHandler<UpdateThemeSignal>::From<&MainGameController::OnThemeUpdated>(this), false);
  _eventsBound = true;
}

// The flag and the hub check make this work even if Start never ran, when nothing is bound and no
// hub exists.
void MainGameController::OnDestroy() {
  if (_eventsBound) {
    SignalHub::Unbind(
        SignalHandler<GameCore::TouchBeganSignal>::From<&MainGameController::OnTouchBegan>(this));
    SignalHub::Unbind(SignalHandler<ItemUpdatedSignal>::From<&MainGameController::OnItemUpdated>(this));
    SignalHub::Unbind(SignalHandler<UpdateThemeSignal>::From<&MainGameController::OnThemeUpdated>(this));
    _eventsBound = false;
  }
  if (_gameHub) _gameHub->AddEvent(UpdateMatchRecordEvent{});
}

void MainGameController::OnTouchBegan(const GameCore::TouchBeganSignal& signal) {
  MainGameSharedData& data = *_sharedData;
  auto* match = data.MainGameData();
  if (!match || !data.visualHelper) return;
  const TilePos pos = data.visualHelper->BoardPosIndex(signal.pos);
  // A tap during a wait the player may skip ends that wait. It is a move as well when it landed on
  // a tile the player could see resting on its cell and nothing else holds the board afterwards.
  if (data.animController && data.animController->IsSkippablePlaying()) {
    const bool seen = TileRestsInView(pos);
    data.animController->CompleteSkippable();
    if (!seen) return;
  }
  if (data.lockTouch || match->GameState() != GameCore::GameState::Playing) return;
  if (GameCore::RequestPtr request = TouchRequest(data.selectingPowerup, pos)) {
    const bool plainTap = data.selectingPowerup == PowerupType::None;
    const TileRef touched =
        GameUtils::IsValidIndex(pos.col, pos.row) ? match->tiles[pos.col][pos.row] : nullptr;
    if (_gameHub->Process(std::move(request)).isValid)
      _gameHub->AddEvent(SelectPowerupEvent(PowerupType::None));
    // A tile with no neighbour of its colour stays where it is and says so.
    const bool lone = touched && match->tiles[pos.col][pos.row] == touched &&
                      std::find(match->selectingTiles.begin(), match->selectingTiles.end(), touched) ==
                          match->selectingTiles.end();
    if (plainTap && lone) GameUtils::Wobble(data.ViewOf(touched));
    return;
  }
  if (!GameUtils::IsValidIndex(pos.col, pos.row)) return;
  TileRef tile = match->tiles[pos.col][pos.row];
  if (!tile) return;
  const auto [anchor, isUp] = PowerupPresentation::ColorChooserAnchor(data.visualHelper, pos.col, pos.row);
  PowerupPresentation::BringToFront(data, tile);
  if (data.uiController && data.uiController->changeTileColorUI) {
    GameCore::GameHub<MainGameData>* hub = _gameHub.get();
    data.uiController->changeTileColorUI->Show(anchor, tile->typeId, isUp, [hub, pos](int newTypeId) {
      hub->Process(std::make_shared<ChangeColorPowerupCommand>(pos, newTypeId));
      hub->AddEvent(SelectPowerupEvent(PowerupType::None));
    });
  }
}

bool MainGameController::TileRestsInView(TilePos pos) const {
  const MainGameSharedData& data = *_sharedData;
  const auto* match = data.MainGameData();
  if (!match || !data.visualHelper || !GameUtils::IsValidIndex(pos.col, pos.row)) return false;
  const TileRenderer* view = data.ViewOf(match->tiles[pos.col][pos.row]);
  if (!view || !view->GetNode()->ActiveInHierarchy()) return false;
  const Platform::Vector3 at = view->GetNode()->Position();
  const Platform::Vector3 cell = data.visualHelper->BoardPos(pos.col, pos.row, 0);
  constexpr float kAtRest = 1e-3f;
  return std::abs(at.x - cell.x) < kAtRest && std::abs(at.y - cell.y) < kAtRest;
}

bool MainGameController::CancelOnBack() {
  MainGameSharedData& data = *_sharedData;
  if (data.isInTutorial) {
    PowerupPresentation::EndTutorial(data);
    if (UIController* ui = data.uiController) {
      if (TutorialTipPopupUI* tip = ui->tutorialTipPopupUI.IfBuilt(); tip && tip->GetNode()->ActiveSelf())
        tip->Hide();
      // Before the powerup was pressed its button stands out over the tutorial's cover.
      if (data.selectingPowerup == PowerupType::None) {
        for (PowerupType type :
             {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb})
          if (PowerupCellUI* cell = ui->GetPowerupCellUI(type)) cell->SetSelected(false);
        ui->HideCover(0.25f);
      }
    }
    if (data.selectingPowerup != PowerupType::None) _gameHub->AddEvent(SelectPowerupEvent(PowerupType::None));
    return true;
  }
  if (data.selectingPowerup == PowerupType::None) return false;
  _gameHub->AddEvent(SelectPowerupEvent(PowerupType::None));
  return true;
}

void MainGameController::OnItemUpdated(const ItemUpdatedSignal&) {
  _gameHub->AddEvent(UpdatePowerupStateEvent(false));
}

void MainGameController::OnThemeUpdated(const UpdateThemeSignal&) { _gameHub->AddEvent(UpdateBoardEvent{}); }

void MainGameController::SelectPowerup(PowerupType type) {
  MainGameSharedData& data = *_sharedData;
  if (data.dailyDay) return;
  // A lost match waits for its popup: an armed powerup or the shop would outlive the continue.
  auto* match = data.MainGameData();
  if (data.lockTouch || !match || match->GameState() != GameCore::GameState::Playing) return;
  _gameHub->Process(std::make_shared<TapOnTileAction>(TilePos(-1, -1)));
  if (data.isInTutorial) {
    if (type == PowerupType::None || data.selectingPowerup != PowerupType::None) return;
    if (type == PowerupType::ChangeColor) {
      _gameHub->AddEvent(ChangeColorTutorialEvent{});
    } else {
      _gameHub->AddEvent(SelectPowerupEvent(type));
      _gameHub->AddEvent(GenericTutorialEvent(type));
    }
    return;
  }
  if (type == data.selectingPowerup) {
    _gameHub->AddEvent(SelectPowerupEvent(PowerupType::None));
    return;
  }
  if (type == PowerupType::None || data.selectingPowerup != PowerupType::None) return;
  auto wallet = GameCore::Locator<Wallet>::Instance();
  if (!wallet || wallet->Stock(type) <= 0) {
    data.selectingPowerup = PowerupType::None;
    if (data.uiController) data.uiController->OpenShopUI(type);
    return;
  }
  _gameHub->AddEvent(SelectPowerupEvent(type));
}

}  // namespace Tessel
