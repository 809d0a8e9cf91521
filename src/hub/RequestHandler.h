/*
 * Connects the hub's untyped requests to executors written for one request class. The hub finds an
 * executor by RequestType() and calls the untyped Execute, which validates first and then passes
 * the cast request to the typed overload of a subclass. ActionExecutor and CommandExecutor add
 * only a compile-time check of the request's kind.
 */
#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "hub/IRequest.h"
#include "hub/Requests.h"

namespace GameCore {

class IDataSource;

// An executor: serves one request type.
class IRequestHandler {
 public:
  virtual ~IRequestHandler() = default;

  virtual std::type_index RequestType() const = 0;
  virtual IDataSource* DataSource() const = 0;
  virtual void Initialize(IDataSource* dataSource) = 0;
  virtual bool IsValid(const IRequest& request) = 0;
  virtual bool Execute(const IRequest& request) = 0;
  virtual void OnDataSourceChanged() = 0;
};

using RequestHandlerPtr = std::shared_ptr<IRequestHandler>;

template <typename T>
class RequestHandler : public IRequestHandler {
  static_assert(std::is_base_of_v<IRequest, T>, "a request handler serves a request type");

 public:
  std::type_index RequestType() const final { return typeid(T); }
  IDataSource* DataSource() const final { return _dataSource; }

  // The data source is stored before the hook runs, so an override of Initialize() can use
  // DataSource().
  void Initialize(IDataSource* dataSource) final {
    _dataSource = dataSource;
    Initialize();
  }
  bool IsValid(const IRequest& request) final { return IsValid(Cast(request)); }
  bool Execute(const IRequest& request) final {
    // A refused request returns false without reaching the typed Execute, so an override may rely
    // on its own IsValid having just returned true.
    if (!IsValid(request)) return false;
    return Execute(Cast(request));
  }
  // Called after the hub's game data is replaced; an executor that keeps pointers into the old
  // data must override this and fetch them again.
  void OnDataSourceChanged() override {}

 protected:
  virtual void Initialize() {}
  virtual bool IsValid(const T& /*request*/) { return true; }
  virtual bool Execute(const T& request) = 0;

 private:
  // The hub only hands over requests of exactly T, so the cheap check nearly always decides;
  // a request of any other type throws std::bad_cast.
  static const T& Cast(const IRequest& request) {
    if (typeid(request) == typeid(T)) return static_cast<const T&>(request);
    return dynamic_cast<const T&>(request);
  }

  // Borrowed: the hub passes itself, so it must outlive the executor's use of it.
  IDataSource* _dataSource = nullptr;
};

template <typename T>
class ActionExecutor : public RequestHandler<T> {
  static_assert(std::is_base_of_v<Requests::Action, T>, "an action executor serves an action");
};

template <typename T>
class CommandExecutor : public RequestHandler<T> {
  static_assert(std::is_base_of_v<Requests::Command, T>, "a command executor serves a command");
};

}  // namespace GameCore
