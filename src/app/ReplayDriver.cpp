#include "app/ReplayDriver.h"

#include <utility>

#include "app/BoardTaps.h"
#include "core/Locator.h"
#include "persistence/UserData.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "rules/Wallet.h"
#include "scene/MainGameController.h"
#include "scene/SceneNames.h"
#include "ui/ChangeTileColorUI.h"
#include "ui/LosePopupUI.h"
#include "ui/UIController.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
using Kind = ReplayInput::Kind;

namespace {

// Frames the board must stay still before the next input, and the longest an input may take to end
// its turn (a stage's bonus count and new board included).
constexpr int kSettleFrames = 6;
constexpr int kTurnFrames = 1200;
// A popup or tutorial in the way is closed with the back key this often.
constexpr int kBackEvery = 60;

}  // namespace

ReplayDriver::ReplayDriver(std::shared_ptr<const MatchReplay> replay,
                           std::shared_ptr<Platform::SeededRandom> rules)
    : _replay(std::move(replay)), _rules(std::move(rules)) {}

bool ReplayDriver::Done() const { return _next >= _replay->inputs.size(); }

void ReplayDriver::Tap(Eng::Engine& engine, Platform::Vector2 at) {
  engine.InjectPointer(Eng::ScriptEntry::Kind::Down, at);
  _pressed = at;
  _held = 0;
}

void ReplayDriver::Step(Eng::Engine& engine) {
  // A press, then its release two frames later: a touch the input path sees as a tap.
  if (_pressed) {
    if (++_held >= 2) {
      engine.InjectPointer(Eng::ScriptEntry::Kind::Up, *_pressed);
      _pressed.reset();
    }
    return;
  }
  if (_stopped) return;
  MainGameController* controller = GameScenes::FindController(engine.ActiveScene());
  if (!controller || !controller->Hub() || !controller->SharedData()) return;
  MainGameSharedData& shared = *controller->SharedData();
  MainGameData& match = *controller->Hub()->GameData();
  const bool still =
      !shared.lockTouch && !(shared.animController && shared.animController->IsSkippablePlaying());

  if (!_begun) {
    if (!still) return;
    // The match as it stood after its starting turn, and the rules' stream then.
    _rules->SetState(_replay->random);
    match.SetVersion(_replay->startVersion);
    _begun = true;
    _wait = kSettleFrames;
    return;
  }
  if (_awaiting) {
    if (match.Version() > *_awaiting) {
      _awaiting.reset();
      ++_next;
      _wait = kSettleFrames;
      return;
    }
    if (_colour && shared.uiController && shared.uiController->changeTileColorUI &&
        shared.uiController->changeTileColorUI->IsShowing()) {
      shared.uiController->changeTileColorUI->OnSelected(*_colour);
      _colour.reset();
    }
    if (++_awaitFrames > kTurnFrames) {
      Platform::Log::Warning("The on-screen replay stops at input {}: the game did not take it", _next);
      _stopped = true;
    }
    return;
  }
  if (Done()) return;
  if (!still) {
    _wait = kSettleFrames;
    return;
  }
  if (_wait > 0) {
    --_wait;
    return;
  }
  if (!Give(*controller, engine, _replay->inputs[_next])) {
    // Something stands before the board (a reward popup, a tutorial): the back key closes it.
    if (++_awaitFrames % kBackEvery == 0) engine.InjectKey("Escape");
  }
}

bool ReplayDriver::Give(MainGameController& controller, Eng::Engine& engine, const ReplayInput& input) {
  MainGameSharedData& shared = *controller.SharedData();
  MainGameData& match = *controller.Hub()->GameData();
  UIController* ui = shared.uiController;
  const auto startTurn = [&] {
    _awaiting = match.Version();
    _awaitFrames = 0;
  };
  switch (input.kind) {
    case Kind::Stock:
      if (auto wallet = GameCore::Locator<Wallet>::Instance())
        wallet->SetStock(input.powerup, input.quantity);
      ++_next;
      return true;
    case Kind::Resume:
      // The game was closed and opened again here: the match is what it saved, on a new stream.
      _rules->SetState(input.random);
      match.SetVersion(input.turn);
      ++_next;
      return true;
    case Kind::Continue: {
      LosePopupUI* lose = ui ? ui->losePopupUI.IfBuilt() : nullptr;
      if (match.GameState() != GameCore::GameState::Ended || !lose || !lose->IsOpen()) return false;
      const UserData* user = UiCommon::PlayerRecordOrNull();
      startTurn();
      if (user && user->useFreeContinue)
        lose->OnContinuePrice();
      else
        lose->OnContinueFree();
      return true;
    }
    default:
      break;
  }
  if (match.GameState() != GameCore::GameState::Playing || (ui && ui->IsPopupOpen()) || shared.isInTutorial ||
      !shared.visualHelper || !shared.visualHelper->cameraAutoSize)
    return false;
  if (const PowerupType type = UsedPowerup(input.kind); type != PowerupType::None) {
    controller.SelectPowerup(type);
    if (shared.selectingPowerup != type) return false;
    if (type == PowerupType::ChangeColor) _colour = input.newTypeId;
  }
  startTurn();
  Tap(engine, CellTapPoint(*shared.visualHelper, input.pos));
  return true;
}

}  // namespace Tessel
