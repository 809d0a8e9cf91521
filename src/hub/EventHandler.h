/*
 * Connects the hub's untyped events to handlers written for one event class. The hub looks a
 * handler up by EventType(), gives it the data source and shared data once, and then passes events
 * in by base reference. The template casts each one and calls the typed overload that a subclass
 * implements.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "hub/IControllerData.h"
#include "hub/IGameEvent.h"

namespace GameCore {

class IDataSource;

// Serves one event type.
class IEventHandler {
 public:
  virtual ~IEventHandler() = default;

  virtual IControllerData* SharedData() const = 0;
  virtual IDataSource* DataSource() const = 0;
  virtual std::type_index EventType() const = 0;
  virtual void Initialize(IDataSource* dataSource, IControllerData* sharedData) = 0;
  virtual void Handle(const IGameEvent& event) = 0;
};

using EventHandlerPtr = std::shared_ptr<IEventHandler>;

template <typename T, typename S = IControllerData>
class EventHandler : public IEventHandler {
  static_assert(std::is_base_of_v<IGameEvent, T>, "an event handler serves an event type");
  static_assert(std::is_base_of_v<IControllerData, S>, "shared data implements IControllerData");

 public:
  IControllerData* SharedData() const final { return _sharedData; }
  IDataSource* DataSource() const final { return _dataSource; }
  std::type_index EventType() const final { return typeid(T); }

  // Both pointers are stored before the hook runs, so an override of Initialize() can already use
  // DataSource() and Data().
  void Initialize(IDataSource* dataSource, IControllerData* sharedData) final {
    _dataSource = dataSource;
    _sharedData = sharedData;
    Initialize();
  }

  // The shared data as S; nullptr when there is none.
  S* Data() const {
    if (_sharedData == nullptr) return nullptr;
    auto* data = dynamic_cast<S*>(_sharedData);
    // Throwing here keeps nullptr unambiguous: it means no shared data was attached.
    if (data == nullptr) throw std::logic_error("Shared data is of another type!");
    return data;
  }

  void Handle(const IGameEvent& event) final { Handle(Cast(event)); }

 protected:
  virtual void Initialize() {}
  virtual void Handle(const T& event) = 0;

 private:
  static const T& Cast(const IGameEvent& event) {
    // An exact match skips the dynamic_cast; an event derived from T still passes it, and an
    // unrelated one throws std::bad_cast.
    if (typeid(event) == typeid(T)) return static_cast<const T&>(event);
    return dynamic_cast<const T&>(event);
  }

  // Borrowed pointers: the handler owns neither object, so both must outlive its use of them.
  IDataSource* _dataSource = nullptr;
  IControllerData* _sharedData = nullptr;
};

}  // namespace GameCore
