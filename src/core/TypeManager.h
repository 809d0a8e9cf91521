#pragma once

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "core/TypeName.h"
#include "platform/log/Log.h"

namespace GameCore {

// Hands out dense indices 0, 1, 2, ... to the types of family F in registration order.
// Main thread only.
template <typename F>
class TypeManager {
 public:
  // Registering a type again is harmless: it warns and returns the index it already has.
  static int RegisterType(std::type_index type) {
    auto& map = TypeToIndex();
    if (auto it = map.find(type); it != map.end()) {
      Platform::Log::Warning("Type {} is already registered", TypeName(type));
      return it->second;
    }
    const int index = static_cast<int>(map.size());
    map.emplace(type, index);
    return index;
  }
  template <typename T>
  static int RegisterType() {
    return RegisterType(typeid(T));
  }

  // -1 for a type never registered.
  static int IndexOf(std::type_index type) {
    const auto& map = TypeToIndex();
    auto it = map.find(type);
    return it == map.end() ? -1 : it->second;
  }
  template <typename T>
  static int IndexOf() {
    return IndexOf(typeid(T));
  }

  // Later registrations start again at 0; indices handed out earlier become stale.
  static void Clear() { TypeToIndex().clear(); }

 private:
  static std::unordered_map<std::type_index, int>& TypeToIndex() {
    static std::unordered_map<std::type_index, int> map;
    return map;
  }
};

}  // namespace GameCore
