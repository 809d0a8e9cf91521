#pragma once

#include <memory>

#include "core/Callback.h"
#include "hub/IGameData.h"
#include "hub/IGameEvent.h"
#include "hub/IRequest.h"

namespace GameCore {

using RequestCallback = Callback<const RequestPtr&>;
using GameDataCallback = Callback<const std::shared_ptr<IGameData>&>;

// The hub as executors and event handlers see it.
class IDataSource {
 public:
  virtual ~IDataSource() = default;

  // True once a request that modifies data was taken from the queue in the current turn; keeps
  // its value until the next turn starts.
  virtual bool DataChanged() const = 0;
  virtual void SetDataChanged(bool changed) = 0;

  virtual const std::shared_ptr<IGameData>& Data() const = 0;

  virtual RequestCallback& OnPrepareHandleRequest() = 0;
  virtual void SetOnPrepareHandleRequest(RequestCallback callback) = 0;
  virtual RequestCallback& OnFinishHandleRequest() = 0;
  virtual void SetOnFinishHandleRequest(RequestCallback callback) = 0;
  virtual GameDataCallback& OnGameDataChanged() = 0;
  virtual void SetOnGameDataChanged(GameDataCallback callback) = 0;

  // Runs later in the current turn, after everything queued before it.
  virtual void Enqueue(RequestPtr request) = 0;
  // Runs at the end of every valid turn for the rest of the hub's life.
  virtual void EnqueueEndTurn(RequestPtr request) = 0;
  // Handled at once, before this returns.
  virtual void AddEvent(const IGameEvent& event) = 0;
  // The data must be of the hub's game-data type.
  virtual void ReplaceGameData(std::shared_ptr<IGameData> data) = 0;
};

}  // namespace GameCore
