#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "core/Delegate.h"

namespace GameCore {

// Receives one signal at a time.
template <typename T>
using SignalHandler = Delegate<const T&>;
// Receives the bus's queue array itself and the number of signals in it; entries at and behind the
// count are stale and must not be read.
template <typename T>
using BatchSignalHandler = Delegate<const std::vector<T>&, int>;

// Lets the hub flush and clear buses of every signal type alike.
class ISignalBus {
 public:
  virtual ~ISignalBus() = default;
  virtual void ClearAll() = 0;
  virtual void Dispatch() = 0;
};

// The queue and subscribers of one signal type. Main thread only.
//
// Handlers may bind, unbind, fire and clear while the bus is calling handlers: a removed handler is
// not called again, and no other handler is skipped or called twice because of the removal. Removed
// entries stay in place until the outermost pass ends, so positions hold during a pass; for the same
// reason a queue that must grow mid-pass keeps its old storage alive until then, so a handler's
// reference to the signal it was given stays valid.
template <typename T>
class SignalBus final : public ISignalBus {
 public:
  using OneHandler = SignalHandler<T>;
  using BatchHandler = BatchSignalHandler<T>;

  static constexpr int kDefaultSize = 2;

  SignalBus() : _signals(kDefaultSize), _tempSignals(1) {}

  int TotalSignal() const { return _totalSignal; }
  // The queue array; only the first TotalSignal() entries are meaningful.
  const std::vector<T>& Signals() const { return _signals; }
  bool HasSignalInQueue() const { return _totalSignal > 0; }

  // Instant subscribers are called inside Fire; the others at the next Dispatch. Binding the same
  // handler twice makes it run twice. An empty handler is ignored.
  void Bind(BatchHandler handler, bool receiveImmediately) {
    Add(receiveImmediately ? _batchInsantSubscribers : _batchSubscribers, std::move(handler));
  }
  void Bind(OneHandler handler, bool receiveImmediately) {
    Add(receiveImmediately ? _oneInstantSubscribers : _oneSubscribers, std::move(handler));
  }

  // Removes the first equal binding from the deferred list and from the instant list.
  void Unbind(const BatchHandler& handler) {
    Remove(_batchSubscribers, handler);
    Remove(_batchInsantSubscribers, handler);
  }
  void Unbind(const OneHandler& handler) {
    Remove(_oneSubscribers, handler);
    Remove(_oneInstantSubscribers, handler);
  }

  void Fire(T signal) {
    if (_totalSignal == Length()) Resize(static_cast<std::size_t>(_totalSignal) * 2);
    const bool anyInstant = !_oneInstantSubscribers.empty() || !_batchInsantSubscribers.empty();
    if (!anyInstant) {
      _signals[_totalSignal++] = std::move(signal);
      return;
    }
    _signals[_totalSignal++] = signal;

    Pass pass(*this);
    const std::size_t singles = _oneInstantSubscribers.size();
    for (std::size_t i = 0; i < singles; ++i) {
      const auto& entry = _oneInstantSubscribers[i];
      if (entry.alive) entry.handler(signal);
    }
    const std::size_t batches = _batchInsantSubscribers.size();
    if (batches == 0) return;
    _tempSignals[0] = signal;
    for (std::size_t i = 0; i < batches; ++i) {
      const auto& entry = _batchInsantSubscribers[i];
      if (entry.alive) entry.handler(_tempSignals, 1);
    }
  }

  // Instant subscribers see the caller's array; the signals are queued after them.
  void Fire(const std::vector<T>& signals) {
    if (&signals == &_signals) {
      // Firing the queue into itself would copy over the source.
      const std::vector<T> copy = signals;
      Fire(copy);
      return;
    }
    const int n = static_cast<int>(signals.size());
    EnsureCapacity(_totalSignal + n, 2);
    {
      Pass pass(*this);
      const std::size_t singles = _oneInstantSubscribers.size();
      for (std::size_t i = 0; i < singles; ++i) {
        const auto& entry = _oneInstantSubscribers[i];
        for (int k = 0; k < n && entry.alive; ++k) entry.handler(signals[k]);
      }
      const std::size_t batches = _batchInsantSubscribers.size();
      for (std::size_t i = 0; i < batches; ++i) {
        const auto& entry = _batchInsantSubscribers[i];
        if (entry.alive) entry.handler(signals, n);
      }
      // Instant handlers may have queued signals of their own.
      EnsureCapacity(_totalSignal + n, 2);
      std::copy(signals.begin(), signals.end(), _signals.begin() + _totalSignal);
      _totalSignal += n;
    }
  }

  // Every single subscriber gets every queued signal before the next is served; batch subscribers
  // come last. Signals fired meanwhile reach whoever is still to be served, then all are dropped.
  void Dispatch() override {
    if (_totalSignal == 0) return;
    Pass pass(*this);
    const std::size_t singles = _oneSubscribers.size();
    for (std::size_t i = 0; i < singles; ++i) {
      const auto& entry = _oneSubscribers[i];
      for (int k = 0; k < _totalSignal && entry.alive; ++k) entry.handler(_signals[k]);
    }
    const std::size_t batches = _batchSubscribers.size();
    for (std::size_t i = 0; i < batches; ++i) {
      const auto& entry = _batchSubscribers[i];
      if (entry.alive) entry.handler(_signals, _totalSignal);
    }
    _totalSignal = 0;
  }

  // Drops the queued signals and every subscriber.
  void ClearAll() override {
    _totalSignal = 0;
    Drop(_batchSubscribers);
    Drop(_batchInsantSubscribers);
    Drop(_oneSubscribers);
    Drop(_oneInstantSubscribers);
  }

 private:
  template <typename H>
  struct Entry {
    H handler;
    bool alive = true;
  };
  // A deque keeps entries in place when a handler binds another mid-pass.
  template <typename H>
  using List = std::deque<Entry<H>>;

  // Marks the bus busy for the length of a pass of handler calls; the outermost one tidies up.
  class Pass {
   public:
    explicit Pass(SignalBus& bus) : _bus(bus) { ++_bus._passDepth; }
    ~Pass() {
      if (--_bus._passDepth == 0) _bus.EndOfPasses();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    SignalBus& _bus;
  };

  int Length() const { return static_cast<int>(_signals.size()); }

  void EnsureCapacity(int capacity, int power) {
    if (Length() >= capacity) return;
    if (power < 2) power = 2;
    std::size_t length = _signals.empty() ? 1 : _signals.size();
    while (length < static_cast<std::size_t>(capacity)) length *= static_cast<std::size_t>(power);
    Resize(length);
  }

  void Resize(std::size_t length) {
    if (_passDepth == 0) {
      _signals.resize(length);
      return;
    }
    std::vector<T> grown(length);
    std::copy(_signals.begin(), _signals.end(), grown.begin());
    _signals.swap(grown);
    _retiredSignals.push_back(std::move(grown));
  }

  template <typename H>
  void Add(List<H>& list, H handler) {
    if (handler) list.push_back(Entry<H>{std::move(handler)});
  }

  template <typename H>
  void Remove(List<H>& list, const H& handler) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Entry<H>& e) { return e.alive && e.handler == handler; });
    if (it == list.end()) return;
    if (_passDepth == 0) {
      list.erase(it);
    } else {
      it->alive = false;
      _hasRemoved = true;
    }
  }

  template <typename H>
  void Drop(List<H>& list) {
    if (_passDepth == 0) {
      list.clear();
      return;
    }
    for (auto& e : list) e.alive = false;
    _hasRemoved = true;
  }

  template <typename H>
  static void Compact(List<H>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry<H>& e) { return !e.alive; }),
               list.end());
  }

  void EndOfPasses() {
    if (_hasRemoved) {
      _hasRemoved = false;
      Compact(_batchSubscribers);
      Compact(_batchInsantSubscribers);
      Compact(_oneSubscribers);
      Compact(_oneInstantSubscribers);
    }
    if (!_retiredSignals.empty()) _retiredSignals.clear();
  }

  std::vector<T> _signals;
  std::vector<T> _tempSignals;
  int _totalSignal = 0;
  List<BatchHandler> _batchSubscribers;
  List<BatchHandler> _batchInsantSubscribers;
  List<OneHandler> _oneSubscribers;
  List<OneHandler> _oneInstantSubscribers;

  int _passDepth = 0;
  bool _hasRemoved = false;
  std::vector<std::vector<T>> _retiredSignals;
};

}  // namespace GameCore
