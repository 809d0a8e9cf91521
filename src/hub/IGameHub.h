#pragma once

#include <memory>

#include "hub/EventHandler.h"
#include "hub/IControllerData.h"
#include "hub/IGameEvent.h"
#include "hub/IRequest.h"
#include "hub/RequestHandler.h"
#include "hub/Result.h"

namespace GameCore {

// The hub as its owner uses it. Event handlers reach it by casting their data source:
// dynamic_cast<IGameHub*>(DataSource()).
class IGameHub {
 public:
  virtual ~IGameHub() = default;

  // Must come before event handlers are registered: each takes the controller data then.
  virtual void SetControllerData(std::shared_ptr<IControllerData> data) = 0;
  virtual void Register(RequestHandlerPtr handler) = 0;
  virtual void Register(EventHandlerPtr handler) = 0;
  virtual void ClearHistories() = 0;
  // Runs one whole turn.
  virtual Result Process(RequestPtr request) = 0;
  virtual void AddEvent(const IGameEvent& event) = 0;
};

}  // namespace GameCore
