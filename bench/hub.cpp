// One turn through the hub: a request that queues four more, two of which raise an event, as a
// tap does. Allocating the requests is part of the cost.
#include <benchmark/benchmark.h>

#include <memory>

#include "hub/GameHub.h"

namespace {

using namespace GameCore;

// The game state the hub works on, kept as plain storage that starts in Playing. The score is the
// one value the executors below write.
class BenchData : public IGameData {
 public:
  int Version() const override { return _version; }
  void SetVersion(int version) override { _version = version; }
  GameCore::GameState GameState() const override { return _state; }
  void SetGameState(GameCore::GameState state) override { _state = state; }
  EventHistoryList& EventHistories() override { return _histories; }
  int score = 0;

 private:
  int _version = 0;
  GameCore::GameState _state = GameCore::GameState::Playing;
  EventHistoryList _histories;
};

struct TapAction : Requests::Action {
  int col = 3, row = 4;
};
// A command has to supply a reverse request; the ones here return null, as these benchmarks don't
// undo a turn.
struct DestroyCommand : Requests::Command {
  RequestPtr Reverse() const override { return nullptr; }
};
struct ShiftCommand : Requests::Command {
  RequestPtr Reverse() const override { return nullptr; }
};
struct ScoreCommand : Requests::Command {
  int score = 45;
  RequestPtr Reverse() const override { return nullptr; }
};
// Carries no data: its type alone selects the executor.
struct CheckAction : Requests::Action {};
struct TapEvent : IGameEvent {
  int col = 0, row = 0;
};
struct ScoreEvent : IGameEvent {
  int score = 0;
};
class StandingAction : public Requests::Action {};

// The downcast is unchecked. It holds because these executors are registered only on a
// GameHub<BenchData>; on a hub with other data it would be undefined behaviour.
BenchData& Data(IDataSource* source) { return static_cast<BenchData&>(*source->Data()); }

// Raises the first event and queues three requests. The destroy executor queues the fourth, the
// score command, which makes five requests with the tap itself.
class TapExecutor : public ActionExecutor<TapAction> {
  bool Execute(const TapAction& r) override {
    TapEvent e;
    e.col = r.col;
    e.row = r.row;
    DataSource()->AddEvent(e);
    DataSource()->Enqueue(std::make_shared<DestroyCommand>());
    DataSource()->Enqueue(std::make_shared<ShiftCommand>());
    // Each request is a new shared object, so its allocation falls inside the timed turn.
    DataSource()->Enqueue(std::make_shared<CheckAction>());
    return true;
  }
};
class DestroyExecutor : public CommandExecutor<DestroyCommand> {
  bool Execute(const DestroyCommand&) override {
    DataSource()->Enqueue(std::make_shared<ScoreCommand>());
    return true;
  }
};
class ShiftExecutor : public CommandExecutor<ShiftCommand> {
  bool Execute(const ShiftCommand&) override { return true; }
};
class CheckExecutor : public ActionExecutor<CheckAction> {
  bool Execute(const CheckAction&) override { return true; }
};
// Adds the command's 45 points and raises the second event, which carries the new total and not
// the gain. The score isn't reset between iterations, so the third turn on a hub reports 135.
class ScoreExecutor : public CommandExecutor<ScoreCommand> {
  bool Execute(const ScoreCommand& r) override {
    Data(DataSource()).score += r.score;
    ScoreEvent e;
    e.score = Data(DataSource()).score;
    DataSource()->AddEvent(e);
    return true;
  }
};
// Queues and raises nothing; its result is whatever the data source says about changes.
class StandingExecutor : public ActionExecutor<StandingAction> {
  bool Execute(const StandingAction&) override { return DataSource()->DataChanged(); }
};

// One template serves both event types. It does no more than count, so the figures show the cost
// of delivery and not of handling.
template <typename E>
class CountingHandler : public EventHandler<E> {
 public:
  int handled = 0;

 protected:
  void Handle(const E&) override { ++handled; }
};

// Gives the hub one executor for each request type and one handler for each event type. Call it
// before the first Process, since the tap's follow-up requests need their executors too.
void Setup(GameHub<BenchData>& hub) {
  hub.Register(std::make_shared<TapExecutor>());
  hub.Register(std::make_shared<DestroyExecutor>());
  hub.Register(std::make_shared<ShiftExecutor>());
  hub.Register(std::make_shared<CheckExecutor>());
  hub.Register(std::make_shared<ScoreExecutor>());
  hub.Register(std::make_shared<StandingExecutor>());
  hub.Register(std::make_shared<CountingHandler<TapEvent>>());
  hub.Register(std::make_shared<CountingHandler<ScoreEvent>>());
}

void BM_TurnOfFiveRequestsTwoEvents(benchmark::State& state) {
  GameHub<BenchData> hub;
  Setup(hub);
  for (auto _ : state) {
    Result result = hub.Process(std::make_shared<TapAction>());
    benchmark::DoNotOptimize(result);
  }
  // One item is a whole turn, so the reported rate is turns per second, not requests per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurnOfFiveRequestsTwoEvents);

// The same turn followed by the game's three standing end-of-turn requests.
void BM_TurnWithThreeEndOfTurnRequests(benchmark::State& state) {
  GameHub<BenchData> hub;
  Setup(hub);
  // Queued once, before the loop, so the cost of allocating these three stays out of the timing.
  for (int i = 0; i < 3; ++i) hub.EnqueueEndTurn(std::make_shared<StandingAction>());
  for (auto _ : state) {
    Result result = hub.Process(std::make_shared<TapAction>());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TurnWithThreeEndOfTurnRequests);

}  // namespace
