#pragma once

#include <memory>

namespace GameCore {

class IRequest;
using RequestPtr = std::shared_ptr<IRequest>;

// Anything that can happen to a match. The hub serves each request by the executor registered for
// its exact runtime type.
class IRequest {
 public:
  virtual ~IRequest() = default;

  // Belongs to the turn's history of recorded requests.
  virtual bool Record() const = 0;
  virtual bool IsReverse() const = 0;
  // Taking this request from the queue marks the turn as having changed the game data.
  virtual bool ModifyData() const = 0;
  // The hub logs a line after running it (only while its log is enabled).
  virtual bool ShouldLog() const = 0;
  // The request that would undo this one; nullptr when there is none.
  virtual RequestPtr Reverse() const = 0;
};

}  // namespace GameCore
