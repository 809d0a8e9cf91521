#pragma once

namespace GameCore {

// What a turn reports to its caller: true when every request of the turn succeeded.
class Result {
 public:
  bool isValid = false;
};

}  // namespace GameCore
