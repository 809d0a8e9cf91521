#pragma once

#include "core/SignalType.h"
#include "platform/math/Vector.h"

namespace GameCore {

// Touch and drag notifications, in screen coordinates. deltaPos is the position minus the previous
// position of the same gesture; startPos is where the touch began.

struct TouchBeganSignal : ISignal {
  Platform::Vector2 pos;

  TouchBeganSignal() = default;
  explicit TouchBeganSignal(Platform::Vector2 pos) : pos(pos) {}
  bool operator==(const TouchBeganSignal&) const = default;
};

// A touch that ended without having become a drag.
struct TouchEndedSignal : ISignal {
  Platform::Vector2 pos;
  Platform::Vector2 deltaPos;
  Platform::Vector2 startPos;

  TouchEndedSignal() = default;
  TouchEndedSignal(Platform::Vector2 pos, Platform::Vector2 deltaPos, Platform::Vector2 startPos)
      : pos(pos), deltaPos(deltaPos), startPos(startPos) {}
  bool operator==(const TouchEndedSignal&) const = default;
};

// The platform cancelled the touch.
struct TouchCanceledSignal : ISignal {
  Platform::Vector2 pos;
  Platform::Vector2 deltaPos;
  Platform::Vector2 startPos;

  TouchCanceledSignal() = default;
  TouchCanceledSignal(Platform::Vector2 pos, Platform::Vector2 deltaPos, Platform::Vector2 startPos)
      : pos(pos), deltaPos(deltaPos), startPos(startPos) {}
  bool operator==(const TouchCanceledSignal&) const = default;
};

// The touch first moved farther from its start than the drag threshold.
struct DragBeganSignal : ISignal {
  Platform::Vector2 pos;
  Platform::Vector2 deltaPos;
  Platform::Vector2 startPos;

  DragBeganSignal() = default;
  DragBeganSignal(Platform::Vector2 pos, Platform::Vector2 deltaPos, Platform::Vector2 startPos)
      : pos(pos), deltaPos(deltaPos), startPos(startPos) {}
  bool operator==(const DragBeganSignal&) const = default;
};

struct DragMovedSignal : ISignal {
  Platform::Vector2 pos;
  Platform::Vector2 deltaPos;
  Platform::Vector2 startPos;

  DragMovedSignal() = default;
  DragMovedSignal(Platform::Vector2 pos, Platform::Vector2 deltaPos, Platform::Vector2 startPos)
      : pos(pos), deltaPos(deltaPos), startPos(startPos) {}
  bool operator==(const DragMovedSignal&) const = default;
};

struct DragEndedSignal : ISignal {
  Platform::Vector2 pos;
  Platform::Vector2 deltaPos;
  Platform::Vector2 startPos;

  DragEndedSignal() = default;
  DragEndedSignal(Platform::Vector2 pos, Platform::Vector2 deltaPos, Platform::Vector2 startPos)
      : pos(pos), deltaPos(deltaPos), startPos(startPos) {}
  bool operator==(const DragEndedSignal&) const = default;
};

}  // namespace GameCore
