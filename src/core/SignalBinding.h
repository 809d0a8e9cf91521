#pragma once

#include <functional>
#include <utility>

#include "core/SignalHub.h"

namespace GameCore {

// A handler bound to the hub for as long as this object lives: whoever holds it owns the binding,
// and destroying it (or moving another binding into it) unbinds. Main thread only.
//
//   _onCoins = SignalBinding(SignalHandler<CoinsSignal>([this](const CoinsSignal&) { ... }), false);
class SignalBinding {
 public:
  SignalBinding() = default;
  template <typename T>
  SignalBinding(SignalHandler<T> handler, bool receiveImmediately)
      : _unbind([handler] { SignalHub::Unbind(handler); }) {
    SignalHub::Bind(std::move(handler), receiveImmediately);
  }
  template <typename T>
  SignalBinding(BatchSignalHandler<T> handler, bool receiveImmediately)
      : _unbind([handler] { SignalHub::Unbind(handler); }) {
    SignalHub::Bind(std::move(handler), receiveImmediately);
  }
  SignalBinding(SignalBinding&& other) noexcept : _unbind(std::exchange(other._unbind, {})) {}
  SignalBinding& operator=(SignalBinding&& other) noexcept {
    if (this != &other) {
      Release();
      _unbind = std::exchange(other._unbind, {});
    }
    return *this;
  }
  SignalBinding(const SignalBinding&) = delete;
  SignalBinding& operator=(const SignalBinding&) = delete;
  ~SignalBinding() { Release(); }

 private:
  void Release() {
    if (auto unbind = std::exchange(_unbind, {})) unbind();
  }

  std::function<void()> _unbind;
};

}  // namespace GameCore
