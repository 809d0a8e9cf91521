#pragma once

#include "hub/IRequest.h"

// The request bases live in a namespace of their own because GameCore::Action already names the
// plain callable of core/Delegate.h.
namespace GameCore::Requests {

// A request that is not recorded.
class Action : public IRequest {
 public:
  bool Record() const final { return false; }
  bool IsReverse() const final { return false; }
  bool ModifyData() const override { return false; }
  bool ShouldLog() const override { return true; }
  RequestPtr Reverse() const override { return nullptr; }
};

// A recorded request; it always counts as a change of the game data.
class Command : public IRequest {
 public:
  bool Record() const override { return _record; }
  bool IsReverse() const override { return _isReverse; }
  bool ModifyData() const final { return true; }
  bool ShouldLog() const final { return true; }

 protected:
  bool _record = true;
  bool _isReverse = false;
};

}  // namespace GameCore::Requests
