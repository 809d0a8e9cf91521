#pragma once

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "core/SignalBus.h"
#include "core/SignalType.h"

namespace GameCore {

// Fire and listen to typed signals from anywhere. Each signal type has its own bus, created on the
// first call naming the type; every bus is flushed once per frame in the runner's late-update
// phase, in the order the types were first used. Main thread only.
//
//   SignalHub::Bind(SignalHandler<CoinsSignal>::From<&Hud::OnCoins>(this), false);
//   SignalHub::Fire(CoinsSignal{});
//   SignalHub::Unbind(SignalHandler<CoinsSignal>::From<&Hud::OnCoins>(this));
//
// Handlers equal by receiver and method, so a freshly made member handler unbinds the earlier one.
// A lambda's method is its own type: keep the handler made from it to unbind it later.
class SignalHub {
 public:
  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Bind(SignalHandler<T> handler, bool receiveImmediately) {
    EQ<T>().Bind(std::move(handler), receiveImmediately);
  }
  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Bind(BatchSignalHandler<T> handler, bool receiveImmediately) {
    EQ<T>().Bind(std::move(handler), receiveImmediately);
  }
  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Unbind(const SignalHandler<T>& handler) { EQ<T>().Unbind(handler); }
  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Unbind(const BatchSignalHandler<T>& handler) { EQ<T>().Unbind(handler); }

  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Fire(T signal) { EQ<T>().Fire(std::move(signal)); }
  template <typename T>
  requires std::derived_from<T, ISignal>
  static void Fire(const std::vector<T>& signals) { EQ<T>().Fire(signals); }

  template <typename T>
  requires std::derived_from<T, ISignal>
  static bool HasSignalInQueue() { return EQ<T>().HasSignalInQueue(); }

  // Empties every bus's queue and subscribers; the buses stay registered.
  static void ClearAll();

  // Tests only, never during a flush: forgets every bus and signal index and unschedules the
  // flush, so the next use starts afresh (and schedules again on a runner that was reset).
  static void ResetForTests();

 private:
  template <typename T>
  static SignalBus<T>& EQ() {
    if (!_initialized) Initialize();
    int index = SignalType<T>::Index();
    if (index == -1) {
      index = SignalType<T>::SyncIndex();
      AddBus(index, std::make_unique<SignalBus<T>>(), &SignalType<T>::_index);
    }
    return static_cast<SignalBus<T>&>(*_signalBuses[static_cast<std::size_t>(index)]);
  }

  static void Initialize();
  static void AddBus(int index, std::unique_ptr<ISignalBus> bus, int* typeIndex);
  static void Dispatch();
  static Action FlushAction();

  static inline bool _initialized = false;
  static inline std::vector<std::unique_ptr<ISignalBus>> _signalBuses;
  // Where each bus's type keeps its index, so a reset can forget it.
  static inline std::vector<int*> _typeIndices;
};

}  // namespace GameCore
