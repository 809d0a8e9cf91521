#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "hub/EventHandler.h"
#include "hub/IControllerData.h"
#include "hub/IDataSource.h"
#include "hub/IGameData.h"
#include "hub/IGameEvent.h"
#include "hub/IGameHub.h"
#include "hub/IRequest.h"
#include "hub/RequestHandler.h"
#include "hub/Result.h"

namespace GameCore {

namespace HubLog {
// Kept out of the template so the hot path does not pull in the formatting code.
void MissingRequestHandler(std::type_index type);
void MissingEventHandler(std::type_index type);
void Executed(std::type_index type, bool isValid);
void ExecutedEndTurn(std::type_index type, bool isValid);
}  // namespace HubLog

// Runs requests turn by turn over game data of type T. Main thread only.
template <typename T>
class GameHub : public IGameHub, public IDataSource {
  static_assert(std::is_base_of_v<IGameData, T>, "the game data implements IGameData");
  static_assert(std::is_default_constructible_v<T>, "the game data is constructible without arguments");

 public:
  GameHub() : _data(std::make_shared<T>()), _dataAsBase(_data) {}
  GameHub(const GameHub&) = delete;
  GameHub& operator=(const GameHub&) = delete;

  // IGameHub

  void SetControllerData(std::shared_ptr<IControllerData> data) override {
    _controllerData = std::move(data);
    if (_controllerData) _controllerData->Initialize(this);
  }

  void Register(RequestHandlerPtr handler) override {
    if (!handler) throw std::logic_error("Handler is null!");
    auto type = handler->RequestType();
    if (_requestHandlers.count(type) != 0) throw std::logic_error("Handler is already registered!");
    // Initialize comes before the insertion, so a handler whose setup throws is not left
    // registered.
    handler->Initialize(this);
    _requestHandlers.emplace(type, std::move(handler));
  }

  void Register(EventHandlerPtr handler) override {
    if (!handler) throw std::logic_error("Handler is null!");
    auto type = handler->EventType();
    if (_eventHandlers.count(type) != 0) throw std::logic_error("Handler is already registered!");
    // The handler gets a raw pointer to the controller data attached at this moment, or nullptr if
    // there is none; a later SetControllerData does not update it.
    handler->Initialize(this, _controllerData.get());
    _eventHandlers.emplace(type, std::move(handler));
  }

  void ClearHistories() override { _data->EventHistories().clear(); }

  Result Process(RequestPtr request) override {
    if (!request) throw std::logic_error("Event is null!");
    // Held until the turn is over, however it ends.
    const std::shared_ptr<void> scope = _turnScope ? _turnScope() : nullptr;
    _onPrepareHandleRequest.Invoke(request);
    _pendingRequests.push_back(request);

    Result result;
    result.isValid = true;
    _dataChanged = false;

    while (!_pendingRequests.empty()) {
      RequestPtr current = std::move(_pendingRequests.front());
      _pendingRequests.pop_front();
      // Counts even when nothing serves the request: the caller asked for a change.
      _dataChanged = _dataChanged || current->ModifyData();

      const IRequest& currentRequest = *current;
      const std::type_index type = typeid(currentRequest);
      IRequestHandler* handler = FindRequestHandler(type);
      if (handler == nullptr) {
        if (_enableLog) HubLog::MissingRequestHandler(type);
        continue;
      }
      result.isValid = handler->Execute(*current) && result.isValid;
      if (_enableLog && current->ShouldLog()) HubLog::Executed(type, result.isValid);
    }

    if (result.isValid) RunEndTurn();

    if (_dataChanged) {
      _data->SetVersion(_data->Version() + 1);
      _onGameDataChanged.Invoke(_dataAsBase);
    }
    _onFinishHandleRequest.Invoke(request);
    return result;
  }

  // IGameHub and IDataSource

  void AddEvent(const IGameEvent& event) override {
    const std::type_index type = typeid(event);
    // The lookup is by exact type: a handler registered for a base class does not receive a
    // derived event.
    auto it = _eventHandlers.find(type);
    if (it == _eventHandlers.end()) {
      if (_enableLog) HubLog::MissingEventHandler(type);
      return;
    }
    it->second->Handle(event);
  }

  // IDataSource

  bool DataChanged() const override { return _dataChanged; }
  // An executor can also clear the mark here, which suppresses the version step unless a later
  // request sets it again.
  void SetDataChanged(bool changed) override { _dataChanged = changed; }
  const std::shared_ptr<IGameData>& Data() const override { return _dataAsBase; }

  RequestCallback& OnPrepareHandleRequest() override { return _onPrepareHandleRequest; }
  void SetOnPrepareHandleRequest(RequestCallback callback) override {
    _onPrepareHandleRequest = std::move(callback);
  }
  RequestCallback& OnFinishHandleRequest() override { return _onFinishHandleRequest; }
  void SetOnFinishHandleRequest(RequestCallback callback) override {
    _onFinishHandleRequest = std::move(callback);
  }
  GameDataCallback& OnGameDataChanged() override { return _onGameDataChanged; }
  void SetOnGameDataChanged(GameDataCallback callback) override { _onGameDataChanged = std::move(callback); }

  // A null request would only fail later, deep inside a turn; refuse it where the fault is.
  void Enqueue(RequestPtr request) override {
    if (!request) throw std::logic_error("Event is null!");
    // Called between turns, this leaves the request waiting; the next Process serves it before its
    // own.
    _pendingRequests.push_back(std::move(request));
  }
  void EnqueueEndTurn(RequestPtr request) override {
    if (!request) throw std::logic_error("Event is null!");
    _endTurnRequest.push_back(std::move(request));
  }

  void ReplaceGameData(std::shared_ptr<IGameData> data) override {
    // The cast comes first, so null or data of another type throws while the hub still holds its
    // old data.
    auto typed = std::dynamic_pointer_cast<T>(data);
    if (!typed) throw std::logic_error("Game data is not of the hub's type!");
    _data = std::move(typed);
    _dataAsBase = _data;
    // The controller data is switched before the request handlers are told, so they find both
    // sides on the new object. Event handlers get no notice of their own.
    if (_controllerData) _controllerData->SetGameData(_dataAsBase);
    for (auto& [type, handler] : _requestHandlers) handler->OnDataSourceChanged();
  }

  // GameHub

  const std::shared_ptr<T>& GameData() const { return _data; }

  // Made at the start of every turn (nested turns too) and dropped when it ends: the owner's hold on
  // something for the turn's length, such as its saves reaching the disk together.
  void SetTurnScope(std::function<std::shared_ptr<void>()> scope) { _turnScope = std::move(scope); }

  bool EnableLog() const { return _enableLog; }
  void SetEnableLog(bool enable) { _enableLog = enable; }

  // Requests still waiting for the next turn (left behind when an executor threw).
  std::size_t PendingCount() const { return _pendingRequests.size(); }

 private:
  IRequestHandler* FindRequestHandler(std::type_index type) const {
    auto it = _requestHandlers.find(type);
    return it == _requestHandlers.end() ? nullptr : it->second.get();
  }

  void RunEndTurn() {
    // Requests added to the list while it runs start with the next turn.
    const std::size_t count = _endTurnRequest.size();
    // An executor may call EnqueueEndTurn and reallocate the vector, hence the index and the
    // copied pointer instead of an iterator or reference.
    for (std::size_t i = 0; i < count; ++i) {
      RequestPtr request = _endTurnRequest[i];
      const IRequest& endTurnRequest = *request;
      const std::type_index type = typeid(endTurnRequest);
      IRequestHandler* handler = FindRequestHandler(type);
      // A missing handler counts as a failure here, but it neither stops the loop nor changes the
      // result Process returns.
      const bool ok = handler != nullptr && handler->Execute(*request);
      if (_enableLog && request->ShouldLog()) HubLog::ExecutedEndTurn(type, ok);
    }
  }

  std::shared_ptr<T> _data;
  std::shared_ptr<IGameData> _dataAsBase;
  std::unordered_map<std::type_index, RequestHandlerPtr> _requestHandlers;
  std::unordered_map<std::type_index, EventHandlerPtr> _eventHandlers;
  std::deque<RequestPtr> _pendingRequests;
  std::vector<RequestPtr> _endTurnRequest;
  std::shared_ptr<IControllerData> _controllerData;
  RequestCallback _onPrepareHandleRequest;
  RequestCallback _onFinishHandleRequest;
  GameDataCallback _onGameDataChanged;
  bool _enableLog = false;
  std::function<std::shared_ptr<void>()> _turnScope;
  bool _dataChanged = false;
};

}  // namespace GameCore
