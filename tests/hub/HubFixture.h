/*
 * Supplies the data, requests, events and handlers from which hub tests build their turns. Handler
 * bodies are functions given by the test, so one template covers many behaviours, and the handlers
 * reach the hub through their data source. Several types differ from another only by class,
 * because the hub matches handlers by exact type and checks the type of its data.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hub/GameHub.h"

namespace HubTest {

using namespace GameCore;

// Plain storage behind the data interface. A new object is at version 0, which the version checks
// in the tests count from.
class TestData : public IGameData {
 public:
  int Version() const override { return _version; }
  void SetVersion(int version) override { _version = version; }
  GameCore::GameState GameState() const override { return _state; }
  void SetGameState(GameCore::GameState state) override { _state = state; }
  EventHistoryList& EventHistories() override { return _histories; }

  int value = 0;

 private:
  int _version = 0;
  GameCore::GameState _state = GameCore::GameState::NotInitialized;
  EventHistoryList _histories;
};

// Adds nothing; it shows that a hub of TestData also takes a subclass.
class OtherData : public TestData {};

// Implements the interface without being a TestData, so that a hub of TestData must refuse it.
class ForeignData : public IGameData {
 public:
  int Version() const override { return 0; }
  void SetVersion(int) override {}
  GameCore::GameState GameState() const override { return GameCore::GameState::NotInitialized; }
  void SetGameState(GameCore::GameState) override {}
  EventHistoryList& EventHistories() override { return _histories; }

 private:
  EventHistoryList _histories;
};

// A request carrying a name, so one type can stand for many steps of a turn.
template <bool Modifies>
class NamedAction : public Requests::Action {
 public:
  // The default name lets DerivedReadAction be made without arguments.
  explicit NamedAction(std::string n = "") : name(std::move(n)) {}
  bool ModifyData() const override { return Modifies; }
  std::string name;
};

using ReadAction = NamedAction<false>;  // served, changes nothing
using WriteAction = NamedAction<true>;  // served, changes data
class UnservedAction : public Requests::Action {};
class UnservedWriteAction : public Requests::Action {
 public:
  bool ModifyData() const override { return true; }
};
// Is a ReadAction by inheritance, yet the executor of ReadAction does not serve it.
class DerivedReadAction : public ReadAction {};

// Leaves ModifyData as the base class has it; a turn with this command raises the version.
class NamedCommand : public Requests::Command {
 public:
  explicit NamedCommand(std::string n = "") : name(std::move(n)) {}
  // Null, as no test here undoes a command.
  RequestPtr Reverse() const override { return nullptr; }
  std::string name;
};

// An executor whose body is given by the test.
template <typename R, template <typename> class Base = RequestHandler>
class FnExecutor : public Base<R> {
 public:
  using Body = std::function<bool(const R&, IDataSource&)>;
  explicit FnExecutor(Body body) : _body(std::move(body)) {}

  // Raised by each replacement of the hub's data after registration, not by the registration
  // itself.
  int dataSourceChanges = 0;

 protected:
  // this-> is required because the base depends on a template parameter, and its members are not
  // looked up otherwise.
  bool Execute(const R& request) override { return _body(request, *this->DataSource()); }
  void OnDataSourceChanged() override { ++dataSourceChanges; }

 private:
  Body _body;
};

struct PingEvent : IGameEvent {
  std::string text;
};
// Inherits the text but counts as another event type, with no share in the handler of PingEvent.
struct DerivedPingEvent : PingEvent {};

class SharedData : public IControllerData {
 public:
  std::shared_ptr<IGameData> GameData() const override { return _data; }
  void SetGameData(std::shared_ptr<IGameData> data) override { _data = std::move(data); }
  void Initialize(IDataSource* dataSource) override { initializedWith = dataSource; }

  // A plain pointer to the hub, kept for comparison; it owns nothing.
  IDataSource* initializedWith = nullptr;

 private:
  std::shared_ptr<IGameData> _data;
};

// A second controller data type, for a handler that expects something else than the hub holds.
class OtherSharedData : public IControllerData {
 public:
  std::shared_ptr<IGameData> GameData() const override { return nullptr; }
  void SetGameData(std::shared_ptr<IGameData>) override {}
  void Initialize(IDataSource*) override {}
};

// S is the type as which Data() gives the controller data; the default accepts whichever is set.
template <typename E, typename S = IControllerData>
class FnEventHandler : public EventHandler<E, S> {
 public:
  explicit FnEventHandler(std::function<void(const E&)> body) : _body(std::move(body)) {}

 protected:
  void Handle(const E& event) override { _body(event); }

 private:
  std::function<void(const E&)> _body;
};

}  // namespace HubTest
