// Signal throughput: a frame's worth of signals of one type fired and flushed to one single and
// one batch subscriber. Allocations are counted by replacing the global operator new, so the
// counters show whether delivery allocates.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/Frame.h"
#include "core/Runner.h"
#include "core/SignalBus.h"
#include "core/SignalHub.h"

namespace {

// Relaxed order is enough for the updates: only the number matters, and no other data is published
// through it.
std::atomic<long> allocations{0};

// Shared by the two throwing forms. It counts first, then asks malloc for at least one byte,
// because malloc(0) may return null without having failed.
void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Reports failure by returning null, so it can't go through Allocate: an exception leaving a
// noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
// Passing the tag on selects the non-throwing overload, which does the counting, so an array is
// counted once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// All four delete forms use free, to match malloc in every form of new above. Releases aren't
// counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using GameCore::BatchSignalHandler;
using GameCore::SignalHandler;

constexpr int kSignals = 1000;

// An aggregate with a base class, which is why it is written Tick{{}, i}: the empty braces stand
// for the base and i for the value.
struct Tick : GameCore::ISignal {
  int value = 0;
};

// Receives both kinds of delivery. A round of 1000 signals adds 0 + 1 + ... + 999 = 499500 to the
// sum, and the batch side adds the count it is given.
struct Sink {
  long sum = 0;
  long batched = 0;
  void OnTick(const Tick& t) { sum += t.value; }
  void OnBatch(const std::vector<Tick>&, int count) { batched += count; }
};

// Turns the totals into averages per iteration, so 10 allocations over 4 iterations show as 2.5.
// Items are single signals, which makes the rate signals per second.
void Report(benchmark::State& state, long dispatchAllocations, long fireAllocations) {
  const double n = static_cast<double>(state.iterations());
  state.counters["dispatch_allocs"] = benchmark::Counter(static_cast<double>(dispatchAllocations) / n);
  state.counters["fire_allocs"] = benchmark::Counter(static_cast<double>(fireAllocations) / n);
  state.SetItemsProcessed(state.iterations() * kSignals);
}

// The bus alone, its queue already grown to a frame's worth.
void BM_BusFireAndDispatch(benchmark::State& state) {
  GameCore::SignalBus<Tick> bus;
  Sink sink;
  bus.Bind(SignalHandler<Tick>::From<&Sink::OnTick>(&sink), false);
  bus.Bind(BatchSignalHandler<Tick>::From<&Sink::OnBatch>(&sink), false);
  // An untimed round of the same size grows the queue, so the loop below measures the settled
  // state.
  for (int i = 0; i < kSignals; ++i) bus.Fire(Tick{{}, i});
  bus.Dispatch();

  long dispatchAllocations = 0;
  long fireAllocations = 0;
  for (auto _ : state) {
    // Three readings split the iteration: from start to fired is the cost of firing, from fired to
    // the end that of dispatching.
    const long start = allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kSignals; ++i) bus.Fire(Tick{{}, i});
    const long fired = allocations.load(std::memory_order_relaxed);
    bus.Dispatch();
    fireAllocations += fired - start;
    dispatchAllocations += allocations.load(std::memory_order_relaxed) - fired;
  }
  benchmark::DoNotOptimize(sink.sum);
  Report(state, dispatchAllocations, fireAllocations);
}
BENCHMARK(BM_BusFireAndDispatch);

// The first frame of a fresh bus: the queue grows from its default size while firing.
void BM_BusFirstFrame(benchmark::State& state) {
  Sink sink;
  long dispatchAllocations = 0;
  long fireAllocations = 0;
  for (auto _ : state) {
    // Building and binding the bus are left out of the time. They are left out of the counters
    // too, because start is read only afterwards.
    state.PauseTiming();
    auto bus = std::make_unique<GameCore::SignalBus<Tick>>();
    bus->Bind(SignalHandler<Tick>::From<&Sink::OnTick>(&sink), false);
    bus->Bind(BatchSignalHandler<Tick>::From<&Sink::OnBatch>(&sink), false);
    state.ResumeTiming();
    const long start = allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kSignals; ++i) bus->Fire(Tick{{}, i});
    const long fired = allocations.load(std::memory_order_relaxed);
    bus->Dispatch();
    fireAllocations += fired - start;
    dispatchAllocations += allocations.load(std::memory_order_relaxed) - fired;
    state.PauseTiming();
    // Destroys the bus while the clock is stopped. The next iteration makes a new one, so the
    // queue has to grow again each time.
    bus.reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sink.sum);
  Report(state, dispatchAllocations, fireAllocations);
}
BENCHMARK(BM_BusFirstFrame);

// Through the facade, flushed by the runner's late-update phase as in a running game. The late
// phase's count includes whatever the runner itself allocates per frame.
void BM_HubFireAndLatePhase(benchmark::State& state) {
  // Hub, runner and frame are shared by the process, so leftovers from earlier runs are cleared
  // first. InitRunner has to come after the resets, or its set-up would be cleared with them.
  GameCore::SignalHub::ResetForTests();
  GameCore::Runner::ResetForTests();
  GameCore::Frame::ResetForTests();
  GameCore::Runner::InitRunner();
  Sink sink;
  GameCore::SignalHub::Bind(SignalHandler<Tick>::From<&Sink::OnTick>(&sink), false);
  GameCore::SignalHub::Bind(BatchSignalHandler<Tick>::From<&Sink::OnBatch>(&sink), false);
  for (int i = 0; i < kSignals; ++i) GameCore::SignalHub::Fire(Tick{{}, i});
  // One full frame flushes the warm-up signals before anything is counted.
  GameCore::Frame::Step(0.016f);

  long dispatchAllocations = 0;
  long fireAllocations = 0;
  for (auto _ : state) {
    const long start = allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kSignals; ++i) GameCore::SignalHub::Fire(Tick{{}, i});
    const long fired = allocations.load(std::memory_order_relaxed);
    // Runs only the late-update phase and not a whole step, so the other phases add nothing to the
    // figures.
    GameCore::Frame::Run(GameCore::FramePhase::LateUpdate);
    fireAllocations += fired - start;
    dispatchAllocations += allocations.load(std::memory_order_relaxed) - fired;
  }
  benchmark::DoNotOptimize(sink.sum);
  Report(state, dispatchAllocations, fireAllocations);
  // The handlers bound above point at the local sink. The hub outlives this function, so it must
  // drop them before the sink goes out of scope.
  GameCore::SignalHub::ResetForTests();
  GameCore::Runner::ResetForTests();
  GameCore::Frame::ResetForTests();
}
BENCHMARK(BM_HubFireAndLatePhase);

}  // namespace
