#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compose/GameScenes.h"
#include "core/Frame.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "core/SignalBinding.h"
#include "hub/EventHandler.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/MemCache.h"
#include "persistence/UserData.h"
#include "platform/engine/Engine.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/random/RandomStreams.h"
#include "platform/tween/Tween.h"
#include "rules/BoardSetup.h"
#include "rules/LevelConfig.h"
#include "scene/CameraAutoSize.h"
#include "scene/MainGameController.h"
#include "scene/SceneNames.h"
#include "services/PlayerData.h"
#include "support/HeadlessEngine.h"
#include "support/Records.h"
#include "support/TempDir.h"

namespace SceneTest {

using namespace Tessel;
namespace Eng = Platform::Engine;

// The shipped assets, drawn once for the whole test program.
inline const GameScenes::SceneAssets& Assets() {
  static const GameScenes::SceneAssets assets = [] {
    auto a = GameScenes::LoadAssets(TestSupport::SourceDir() / "assets" / "config");
    // A small tuning table, so that a few taps reach a target.
    auto levels = std::make_shared<LevelConfig>(*a.levelConfig);
    levels->targetPoints = {100, 300, 600};
    a.levelConfig = levels;
    return a;
  }();
  return assets;
}

// Records every event of one type the hub delivers.
template <typename E>
class EventLog final : public GameCore::EventHandler<E, MainGameSharedData> {
 public:
  explicit EventLog(std::vector<E>* log) : _log(log) {}

 protected:
  void Handle(const E& event) override { _log->push_back(event); }

 private:
  std::vector<E>* _log;
};

// A headless engine driving the frame loop as the game does, a player record in a temporary folder
// and the game's scenes registered.
class SceneFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.f / 60;

  void SetUp() override {
    Platform::DataFolder::Set(dir.Path());
    system = TestSupport::LoadedRecords(dir.Path());
    InstallPlayerData(system);
    MakeEngine(270, 480);
  }

  void TearDown() override {
    listening.clear();
    engine.reset();
    for (auto& [slot, factory] : restoreHandlers) MainGameController::SetEventHandler(slot, factory);
  }

  void MakeEngine(int w, int h) {
    engine.reset();
    engine = TestSupport::HeadlessEngine(w, h);
    ASSERT_TRUE(engine);
    GameCore::Runner::InitRunner();
    GameScenes::Register(*engine, Assets(), streams);
  }

  // Puts a recorder into a handler slot for this test.
  template <typename E>
  void Record(EventHandlerSlot slot, std::vector<E>* log) {
    restoreHandlers.emplace_back(slot, MainGameController::EventHandlerAt(slot));
    MainGameController::SetEventHandler(slot, [log] { return std::make_shared<EventLog<E>>(log); });
  }

  // Builds the game scene and runs its first frame (the controller starts the match there).
  MainGameController* OpenGame() {
    engine->LoadSceneNow(GameScenes::kMainGame);
    engine->Step(kDt);
    return GameScenes::FindController(engine->ActiveScene());
  }

  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt) engine->Step(kDt);
  }

  // Until the animation queue is idle (or the time is up).
  void Settle(MainGameController* c, float maxSeconds = 10) {
    for (float t = 0; t < maxSeconds && c->SharedData()->animController->IsPlaying(); t += kDt)
      engine->Step(kDt);
  }

  MainGameData& Match(MainGameController* c) { return *c->Hub()->GameData(); }
  UserData& User() { return *system->Get<UserData>(); }

  // A tap at the centre of a cell, through the touch signal, as the dispatcher sends it.
  void TouchCell(MainGameController* c, int col, int row) {
    c->OnTouchBegan(GameCore::TouchBeganSignal([&] {
      auto p = c->SharedData()->visualHelper->BoardPos(col, row, 0);
      return Platform::Vector2{p.x, p.y};
    }()));
  }

  TestSupport::TempDir dir;
  Platform::RandomStreams streams{11};
  std::shared_ptr<DataSystem> system;
  std::unique_ptr<Eng::Engine> engine;
  // What the test listens to, unbound when it ends.
  std::vector<GameCore::SignalBinding> listening;
  std::vector<std::pair<EventHandlerSlot, MainGameController::EventHandlerFactory>> restoreHandlers;
};

}  // namespace SceneTest
