#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/SignalHub.h"
#include "core/TypeName.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "persistence/MemCache.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/random/Random.h"
#include "rules/BoardSetup.h"
#include "rules/GameEvents.h"
#include "rules/GameExecutors.h"
#include "rules/GameSignals.h"
#include "support/SwitchableRandom.h"
#include "support/TempDir.h"

namespace RulesTest {

using namespace Tessel;

struct Recorded {
  std::string name;
  std::shared_ptr<GameCore::IGameEvent> event;
  // "id@c,r" of every tile the event names, at the moment it was handled.
  std::vector<std::string> tiles;
};

// Visits the fields of an event and writes its tiles to out in field order. A tile that is both
// the main tile and a list member is therefore written twice. Null tiles are skipped, and the
// template overload swallows fields of other types.
struct TileSnapshot {
  std::vector<std::string>* out;
  void Add(const TileRef& t) {
    if (t)
      out->push_back(std::to_string(t->id) + "@" + std::to_string(t->pos.col) + "," +
                     std::to_string(t->pos.row));
  }
  void operator()(const char*, const TileRef& t) { Add(t); }
  void operator()(const char*, const std::vector<TileRef>& list) {
    for (const auto& t : list) Add(t);
  }
  template <typename T>
  void operator()(const char*, const T&) {}
};

template <typename E>
class Recorder final : public GameCore::EventHandler<E> {
 public:
  // The pointer is to the vector itself, not its elements, so it stays valid when the log grows or
  // is cleared.
  explicit Recorder(std::vector<Recorded>* log) : _log(log) {}

 protected:
  // A copy: the tiles are shared, so their pos later shows where they went, not where they were.
  void Handle(const E& event) override {
    Recorded entry{GameCore::TypeName(typeid(E)), std::make_shared<E>(event), {}};
    TileSnapshot snapshot{&entry.tiles};
    E::VisitFields(event, snapshot);
    _log->push_back(std::move(entry));
  }

 private:
  std::vector<Recorded>* _log;
};

// A small tuning table, so a few taps reach a target.
inline LevelConfig TestLevels() {
  LevelConfig config;
  config.welcomeGiftCoin = 100;
  // Stages count from 0: stage 0 needs 100 points, stage 1 needs 300 and stage 2 needs 600.
  config.targetPoints = {100, 300, 600};
  config.repeatedTargetPoints = 500;
  config.increaseTargetPointsPer10Levels = 100;
  config.maxTargetPoints = 1000;
  config.stageUnlockChangeColor = 1;
  // Shuffle and rocket share stage 2, which lets the unlock test check which of them comes first.
  config.stageUnlockShuffle = 2;
  config.stageUnlockRocket = 2;
  config.stageUnlockBomb = 3;
  // The first number of each entry is the stage of the chest, here 2 and 5.
  config.levelRewardConfigs = {{2, 30, 1, 0}, {5, 50, 1, 1}};
  config.repeatedLevelReward = 5;
  // The gift unlocks at stage 1 and is drawn at turn 2; with a ratePerStage of 1.0 the draw
  // succeeds.
  config.randomRewardConfig = {1, 1.0f, 2, {10, 20}, 60};
  return config;
}

// A hub with every rule registered, a player record in a temporary folder and an event log.
class RulesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    system = std::make_shared<DataSystem>(dir.Path());
    system->SetSyncWrites(false);
    system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    levels = std::make_shared<LevelConfig>(TestLevels());
    RegisterRuleExecutors(hub, Context());
    RegisterRecorders();
  }

  void TearDown() override {
    GameCore::SignalHub::ClearAll();
    MemCache::Reset();
  }

  // What a hub of these tests' rules works with: this fixture's records, tuning, stream and folder.
  RuleContext Context() {
    RuleContext context;
    context.levels = levels;
    context.records = system;
    context.wallet = std::make_shared<Wallet>(User());
    context.random = &random;
    context.store = std::make_shared<FolderFileStore>(dir.Path(), Platform::BackgroundWriter::Shared());
    return context;
  }

  // An event type without a line here never reaches the log, and an exact comparison of EventNames
  // would not notice it. New event types have to be added.
  void RegisterRecorders() {
    Add<TapOnTileEvent>();
    Add<UpdateScoreDescriptionEvent>();
    Add<DestroyTilesEvent>();
    Add<UpdateScoreEvent>();
    Add<MoveTilesEvent>();
    Add<StageClearEvent>();
    Add<CalculateBonusScoreEvent>();
    Add<EndGameEvent>();
    Add<NewStateEvent>();
    Add<NewGameEvent>();
    Add<UpdateStageEvent>();
    Add<UpdateMatchRecordEvent>();
    Add<UnlockItemEvent>();
    Add<UpdatePowerupStateEvent>();
    Add<ShowChestEvent>();
    Add<ShowRandomGiftEvent>();
    Add<UpdateCoinEvent>();
    Add<ChangeColorPowerupEvent>();
    Add<ShuffleBoardPowerupEvent>();
    Add<RocketPowerupEvent>();
    Add<BombPowerupEvent>();
  }

  template <typename E>
  void Add() {
    hub.Register(std::make_shared<Recorder<E>>(&events));
  }

  UserData& User() { return *system->Get<UserData>(); }
  MainGameData& Data() { return *hub.GameData(); }

  // A match in play on the pictured board (see BoardSetup::FromPicture).
  void StartOn(std::initializer_list<std::string_view> picture, bool singleTap = true) {
    // Score, stage, turn and the event log are not set here. A test that needs certain values, or
    // that loops over cases, sets them itself.
    User().isSingleTap = singleTap;
    Data().SetGameState(GameCore::GameState::Playing);
    for (int colour = 0; colour < 5; ++colour) Data().sprIndice[colour] = colour;
    BoardSetup::Fill(Data(), BoardSetup::FromPicture(picture));
  }

  GameCore::Result Tap(int c, int r) { return hub.Process(std::make_shared<TapOnTileAction>(TilePos(c, r))); }

  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
  }

  // Finds the logged events of one type in the order they were handled. The pointers refer to
  // copies owned by the log, so they dangle once events is cleared.
  template <typename E>
  std::vector<const E*> All() const {
    std::vector<const E*> found;
    for (const auto& e : events)
      if (auto* typed = dynamic_cast<const E*>(e.event.get())) found.push_back(typed);
    return found;
  }

  template <typename E>
  const E& One() const {
    auto found = All<E>();
    EXPECT_EQ(found.size(), 1u) << GameCore::TypeName(typeid(E));
    // The failed expectation above does not stop the test, and there is no object to refer to, so
    // an exception has to end it.
    if (found.empty()) throw std::runtime_error("event missing");
    return *found.front();
  }

  // "c,r" of each tile, for comparing orders.
  static std::vector<std::string> Cells(const std::vector<TileRef>& tiles) {
    std::vector<std::string> cells;
    for (const auto& t : tiles)
      cells.push_back(std::to_string(t->pos.col) + "," + std::to_string(t->pos.row));
    return cells;
  }

  // The board as a picture, top row first, like the input of StartOn.
  std::vector<std::string> Picture(int rows = 10) {
    // Shows only the lowest rows, each ten characters wide. A tile above them goes unnoticed, so
    // pass a count that covers the whole stack.
    std::vector<std::string> lines;
    for (int r = rows - 1; r >= 0; --r) {
      std::string line;
      for (int c = 0; c < 10; ++c) {
        const TileRef& t = Data().tiles[c][r];
        line += t ? static_cast<char>('0' + t->typeId) : '.';
      }
      lines.push_back(line);
    }
    return lines;
  }

  // A tile's cell is stored twice, as its place in tiles and as its own pos. Code that moves a
  // tile must update both, and this catches a missed one.
  void ExpectPositionsConsistent() {
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 10; ++r)
        if (const TileRef& t = Data().tiles[c][r]) {
          EXPECT_EQ(t->pos, TilePos(c, r)) << c << "," << r;
        }
  }

  TestSupport::TempDir dir;
  std::shared_ptr<DataSystem> system;
  std::shared_ptr<LevelConfig> levels;
  // The rules' stream: seeded, until a test scripts its draws.
  TestSupport::SwitchableRandom random{7};
  GameCore::GameHub<MainGameData> hub;
  std::vector<Recorded> events;
};

}  // namespace RulesTest
