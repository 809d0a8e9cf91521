#pragma once

#include "core/TypeManager.h"

namespace GameCore {

// Marker base of every signal, and the family whose types get bus positions.
struct ISignal {
  constexpr bool operator==(const ISignal&) const = default;
};

// Per signal type: the position of its bus in the hub, -1 until the hub first meets the type.
template <typename T>
class SignalType {
 public:
  static int Index() { return _index; }

 private:
  friend class SignalHub;

  static int SyncIndex() {
    if (_index == -1) _index = TypeManager<ISignal>::RegisterType<T>();
    return _index;
  }

  static inline int _index = -1;
};

}  // namespace GameCore
