#pragma once

#include <algorithm>
#include <vector>

#include "core/Delegate.h"

namespace GameCore {

// A multicast callback: handlers run in the order they were added.
template <typename... Args>
class Callback {
 public:
  using Handler = Delegate<Args...>;

  void Add(Handler handler) {
    if (handler) _handlers.push_back(std::move(handler));
  }
  // Removes the first equal handler; unknown handlers are ignored.
  void Remove(const Handler& handler) {
    auto it = std::find(_handlers.begin(), _handlers.end(), handler);
    if (it != _handlers.end()) _handlers.erase(it);
  }
  void Clear() { _handlers.clear(); }
  bool Empty() const { return _handlers.empty(); }
  std::size_t Count() const { return _handlers.size(); }
  const std::vector<Handler>& Handlers() const { return _handlers; }

  // A handler may add or remove handlers while this runs; the call uses a snapshot.
  void Invoke(Args... args) const {
    if (_handlers.empty()) return;
    auto snapshot = _handlers;
    for (auto& h : snapshot) h(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

  Callback& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  Callback& operator-=(const Handler& handler) {
    Remove(handler);
    return *this;
  }

 private:
  std::vector<Handler> _handlers;
};

}  // namespace GameCore
