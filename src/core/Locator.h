#pragma once

#include <memory>
#include <utility>

namespace GameCore {

// Holds the one current instance of a shared service, reachable from anywhere.
template <typename S>
class Locator {
 public:
  // Replaces any earlier instance.
  static void Set(std::shared_ptr<S> instance) { Slot() = std::move(instance); }
  // Null until Set is called.
  static std::shared_ptr<S> Instance() { return Slot(); }

 private:
  static std::shared_ptr<S>& Slot() {
    static std::shared_ptr<S> instance;
    return instance;
  }
};

}  // namespace GameCore
