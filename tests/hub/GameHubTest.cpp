/*
 * Drives GameHub through whole turns and checks the order in which requests run, when a turn
 * counts as valid and when the data version goes up. The Turns fixture registers executors that
 * write to a shared trace and look up their follow-ups and failures by request name, so a test
 * scripts a turn by filling those containers before it calls Process. Validity reuses that fixture
 * for a table of turns. The plain GameHub tests build a hub of their own to check controller data,
 * replaced data, request validation, histories and log lines.
 */
#include "hub/GameHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "HubFixture.h"
#include "support/LogCapture.h"

namespace HubTest {
namespace {

using Strings = std::vector<std::string>;

// Returns the base pointer, so that requests of different types fit in one follow-up list. The
// name decides which follow-ups and which result the executors give.
template <typename R>
RequestPtr Make(std::string name) {
  return std::make_shared<R>(std::move(name));
}

// Served requests write their name to the trace, enqueue their follow-ups and fail when listed.
// Requests whose name starts with "end" also note whether the turn had changed data.
class Turns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Handlers are found by exact type, so each request type needs an executor of its own. A test
    // that wants a further type served registers it itself.
    hub.Register(Executor<ReadAction>());
    hub.Register(Executor<WriteAction>());
    hub.Register(Executor<NamedCommand>());
  }

  template <typename R>
  RequestHandlerPtr Executor() {
    // The body reads the fixture through this when a request runs, so a test may fill follow and
    // failing after SetUp.
    return std::make_shared<FnExecutor<R>>([this](const R& request, IDataSource& source) {
      trace.push_back(request.name);
      // Finding "end" at position 0 makes this a prefix test: "end1" and "end-save" count, "late"
      // does not.
      if (request.name.rfind("end", 0) == 0) endSawChange.push_back(source.DataChanged());
      // An unknown name gets an empty list here, which means no follow-ups. The stored pointers
      // are enqueued again each time the name runs, so a request may be seen by more than one
      // turn.
      for (auto& next : follow[request.name]) source.Enqueue(next);
      // The result is decided after the follow-ups are enqueued, so a failing request still hands
      // them on.
      return failing.count(request.name) == 0;
    });
  }

  // Asks the hub for its current data, which starts at version 0; the version then equals the
  // number of turns that changed data.
  int Version() const { return hub.GameData()->Version(); }

  GameHub<TestData> hub;
  Strings trace;
  // One entry per served "end" request, in the order they ran.
  std::vector<bool> endSawChange;
  std::map<std::string, std::vector<RequestPtr>> follow;
  std::set<std::string> failing;
};

// first queues A and B, then A queues C behind B, which gives A, B, C and not A, C, B. The
// end-of-turn requests run once that queue is empty.
TEST_F(Turns, NestedEnqueuesRunFirstInFirstOutThenTheEndOfTurnList) {
  follow["first"] = {Make<ReadAction>("A"), Make<ReadAction>("B")};
  follow["A"] = {Make<ReadAction>("C")};
  hub.EnqueueEndTurn(Make<ReadAction>("end1"));
  hub.EnqueueEndTurn(Make<ReadAction>("end2"));

  Strings calls;
  RequestPtr first = Make<WriteAction>("first");
  hub.OnPrepareHandleRequest() += [&](const RequestPtr& r) {
    // Compares pointers: the event carries the very request given to Process, not one of its
    // follow-ups.
    EXPECT_EQ(r, first);
    calls.push_back("prepare");
  };
  hub.OnGameDataChanged() += [&](const std::shared_ptr<IGameData>& data) {
    EXPECT_EQ(data.get(), hub.GameData().get());
    calls.push_back("changed v" + std::to_string(data->Version()));
  };
  hub.OnFinishHandleRequest() += [&](const RequestPtr& r) {
    EXPECT_EQ(r, first);
    // The last trace entry at this moment shows how far the turn had got; "end2" proves that
    // finish comes after the end-of-turn list.
    calls.push_back("finish with " + Strings(trace).back());
  };

  Result result = hub.Process(first);

  EXPECT_TRUE(result.isValid);
  EXPECT_EQ(trace, (Strings{"first", "A", "B", "C", "end1", "end2"}));
  // first is the one write in the turn, so the version goes from 0 to 1 and the change is
  // announced once, before finish.
  EXPECT_EQ(calls, (Strings{"prepare", "changed v1", "finish with end2"}));
  EXPECT_EQ(hub.PendingCount(), 0u);
}

// One turn begun by a read called "first", with what it enqueues, which names fail and what must
// come of it.
struct ValidityCase {
  const char* name;
  // Factories rather than requests, so that each run builds fresh objects and the table shares
  // none between tests.
  std::vector<std::function<RequestPtr()>> followUps;  // enqueued by the first request
  std::set<std::string> failing;
  bool valid;
  // Compared with the version itself, as the data starts at 0; 1 also means that the hub must
  // report changed data.
  int versionStep;
  Strings trace;
};

// GoogleTest finds this overload by the argument's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }

class Validity : public Turns, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(Validity, OfATurn) {
  const ValidityCase& c = GetParam();
  for (auto& make : c.followUps) follow["first"].push_back(make());
  failing = c.failing;
  // Registered in every row, so the presence of "end" in the trace tells whether the end-of-turn
  // list ran.
  hub.EnqueueEndTurn(Make<ReadAction>("end"));

  Result result = hub.Process(Make<ReadAction>("first"));

  EXPECT_EQ(result.isValid, c.valid);
  EXPECT_EQ(Version(), c.versionStep);
  EXPECT_EQ(trace, c.trace);
  // The end-of-turn request sees whether anything was changed, and the hub keeps that value.
  if (c.valid) {
    // A failed turn skips the end-of-turn list and leaves endSawChange empty, so a valid turn is
    // needed for this single entry.
    EXPECT_EQ(endSawChange, std::vector<bool>{c.versionStep == 1});
  }
  EXPECT_EQ(hub.DataChanged(), c.versionStep == 1);
}

// The lambda keeps the pointer, not a copy of the text, so the name must outlive the table; string
// literals do.
auto Read(const char* n) {
  return [n] { return Make<ReadAction>(n); };
}
auto Write(const char* n) {
  return [n] { return Make<WriteAction>(n); };
}
auto Cmd(const char* n) {
  return [n] { return Make<NamedCommand>(n); };
}
// SetUp registers no executor for this type, so the hub skips it unless the test adds one.
RequestPtr Unserved() { return std::make_shared<UnservedAction>(); }
RequestPtr UnservedWrite() { return std::make_shared<UnservedWriteAction>(); }

// The version depends on what the requests of a turn declare through ModifyData, not on their
// success or on having a handler: UnservedWrite runs nothing and still moves it from 0 to 1.
// Validity depends on served requests failing. The last lambda turns row names into test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Hub, Validity,
    ::testing::Values(
        ValidityCase{"ReadOnlyTurnKeepsTheVersion", {Read("A")}, {}, true, 0, {"first", "A", "end"}},
        ValidityCase{"CommandBumpsTheVersion", {Cmd("A")}, {}, true, 1, {"first", "A", "end"}},
        ValidityCase{"FailureStillRunsTheRestButSkipsEndOfTurn",
                     {Read("A"), Read("B")},
                     {"A"},
                     false,
                     0,
                     {"first", "A", "B"}},
        ValidityCase{"FailedTurnStillBumpsTheVersionWhenDataChanged",
                     {Write("A"), Read("B")},
                     {"B"},
                     false,
                     1,
                     {"first", "A", "B"}},
        ValidityCase{"UnservedRequestIsSkippedAndTheTurnStaysValid",
                     {Unserved, Read("B")},
                     {},
                     true,
                     0,
                     {"first", "B", "end"}},
        ValidityCase{"UnservedRequestThatModifiesStillBumpsTheVersion",
                     {UnservedWrite, Read("B")},
                     {},
                     true,
                     1,
                     {"first", "B", "end"}},
        ValidityCase{"ExactTypeOnlyADerivedRequestIsUnserved",
                     {[] { return RequestPtr(std::make_shared<DerivedReadAction>()); }},
                     {},
                     true,
                     0,
                     {"first", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one list over four turns. The failing t3 leaves it out, and t4 gets it back whole.
TEST_F(Turns, EndOfTurnListRunsOnEveryValidTurnAndIsNeverConsumed) {
  hub.EnqueueEndTurn(Make<ReadAction>("end-save"));
  hub.EnqueueEndTurn(std::make_shared<UnservedAction>());  // silently skipped
  hub.EnqueueEndTurn(Make<ReadAction>("end-log"));
  // The executor of end-save returns false each time, yet t1, t2 and t4 stay valid and end-log
  // still runs after it.
  failing = {"end-save"};  // its result does not touch the turn's

  EXPECT_TRUE(hub.Process(Make<WriteAction>("t1")).isValid);
  EXPECT_TRUE(hub.Process(Make<ReadAction>("t2")).isValid);
  failing.insert("t3");
  EXPECT_FALSE(hub.Process(Make<ReadAction>("t3")).isValid);
  EXPECT_TRUE(hub.Process(Make<ReadAction>("t4")).isValid);

  EXPECT_EQ(trace, (Strings{"t1", "end-save", "end-log", "t2", "end-save", "end-log", "t3", "t4", "end-save",
                            "end-log"}));
  // Two entries for each valid turn: t1 wrote, so true twice; t2 and t4 only read, so false four
  // times. The flag therefore starts afresh with each turn.
  EXPECT_EQ(endSawChange, (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(Version(), 1);
}

TEST_F(Turns, RequestsEnqueuedAtTheEndOfATurnWaitForTheNextOne) {
  // late is enqueued while the end-of-turn list is already running, too late for this turn's
  // queue.
  follow["end"] = {Make<ReadAction>("late")};
  hub.EnqueueEndTurn(Make<ReadAction>("end"));
  hub.Process(Make<ReadAction>("t1"));
  EXPECT_EQ(hub.PendingCount(), 1u);
  trace.clear();
  hub.Process(Make<ReadAction>("t2"));
  // late was waiting in the queue before t2 joined it, so it runs first, inside the turn of t2.
  EXPECT_EQ(trace, (Strings{"late", "t2", "end"}));
}

TEST_F(Turns, AnExecutorThatThrowsLeavesTheRestOfItsTurnForTheNextCall) {
  // Gives UnservedAction a handler for this test, so Unserved() below is served and throws.
  auto boom = std::make_shared<FnExecutor<UnservedAction>>(
      [](const UnservedAction&, IDataSource&) -> bool { throw std::runtime_error("boom"); });
  hub.Register(boom);
  follow["first"] = {Unserved(), Make<ReadAction>("B")};
  hub.EnqueueEndTurn(Make<ReadAction>("end"));

  EXPECT_THROW(hub.Process(Make<ReadAction>("first")), std::runtime_error);
  // B was queued behind the throwing request and has not run, nor has the end-of-turn list.
  EXPECT_EQ(trace, (Strings{"first"}));

  Result result = hub.Process(Make<ReadAction>("next"));
  EXPECT_TRUE(result.isValid);
  // The throwing request had already left the queue, so it is not tried again; B runs ahead of
  // next and the new turn ends normally.
  EXPECT_EQ(trace, (Strings{"first", "B", "next", "end"}));
}

// Each of the three entry points must throw for a null request, before the prepare event and
// without leaving anything queued.
TEST_F(Turns, AbsentRequestsAreRefusedBeforeAnythingRuns) {
  bool prepared = false;
  hub.OnPrepareHandleRequest() += [&](const RequestPtr&) { prepared = true; };
  for (auto call :
       std::vector<std::function<void()>>{[&] { hub.Process(nullptr); }, [&] { hub.Enqueue(nullptr); },
                                          [&] { hub.EnqueueEndTurn(nullptr); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "Event is null!");
    }
  }
  EXPECT_FALSE(prepared);
  EXPECT_TRUE(hub.Process(Make<ReadAction>("after")).isValid);
  // A null left in the queue or in the end-of-turn list would have shown up in this turn.
  EXPECT_EQ(trace, (Strings{"after"}));
}

TEST_F(Turns, RegistrationErrorsKeepTheFirstHandler) {
  auto expectError = [](const std::function<void()>& call, const char* message) {
    try {
      call();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  // Its body fails the test, so a hub that replaced the first executor would be noticed when
  // "kept" runs below.
  auto second = std::make_shared<FnExecutor<ReadAction>>([](const ReadAction&, IDataSource&) {
    ADD_FAILURE() << "the second executor ran";
    return true;
  });
  expectError([&] { hub.Register(second); }, "Handler is already registered!");
  // The empty pointers are typed to choose between the overloads for request and event handlers.
  expectError([&] { hub.Register(RequestHandlerPtr()); }, "Handler is null!");
  expectError([&] { hub.Register(EventHandlerPtr()); }, "Handler is null!");

  int handled = 0;
  hub.Register(std::make_shared<FnEventHandler<PingEvent>>([&](const PingEvent&) { ++handled; }));
  expectError([&] { hub.Register(std::make_shared<FnEventHandler<PingEvent>>([](const PingEvent&) {})); },
              "Handler is already registered!");

  // A refused handler is not attached to the hub, so it has no data source.
  EXPECT_EQ(second->DataSource(), nullptr);  // never initialised
  hub.Process(Make<ReadAction>("kept"));
  hub.AddEvent(PingEvent{});
  EXPECT_EQ(trace, (Strings{"kept"}));
  // One event, one call: the refused second handler for PingEvent was not added beside the first.
  EXPECT_EQ(handled, 1);
}

// An event does not wait in the request queue: the one sent by the executor is traced before the
// request that follows, and one sent outside a turn is handled too.
TEST_F(Turns, EventsAreHandledAtOnceByTheHandlerOfTheirExactType) {
  hub.Register(std::make_shared<FnEventHandler<PingEvent>>(
      [&](const PingEvent& e) { trace.push_back("event " + e.text); }));
  hub.Register(std::make_shared<FnExecutor<UnservedAction>>([](const UnservedAction&, IDataSource& source) {
    PingEvent ping;
    ping.text = "from executor";
    source.AddEvent(ping);
    // Had the handler of PingEvent received it as a base type, the trace would hold one more
    // "event " entry.
    source.AddEvent(DerivedPingEvent{});  // no handler of its own: dropped
    return true;
  }));

  follow["before"] = {Unserved(), Make<ReadAction>("after")};
  hub.Process(Make<ReadAction>("before"));
  PingEvent outside;
  outside.text = "outside";
  hub.AddEvent(outside);

  EXPECT_EQ(trace, (Strings{"before", "event from executor", "after", "event outside"}));
}

TEST(GameHub, ControllerDataReachesHandlersAndFollowsReplacedData) {
  GameHub<TestData> hub;
  auto shared = std::make_shared<SharedData>();
  hub.SetControllerData(shared);
  // The cast to the base matters for the comparison, as a hub's base parts may have different
  // addresses.
  EXPECT_EQ(shared->initializedWith, static_cast<IDataSource*>(&hub));

  auto typed = std::make_shared<FnEventHandler<PingEvent, SharedData>>([](const PingEvent&) {});
  // Asks for a controller data type the hub does not hold. Registering it is accepted; the
  // mismatch shows when Data() is called.
  auto wrong =
      std::make_shared<FnEventHandler<DerivedPingEvent, OtherSharedData>>([](const DerivedPingEvent&) {});
  hub.Register(typed);
  hub.Register(wrong);
  EXPECT_EQ(typed->Data(), shared.get());
  EXPECT_THROW(wrong->Data(), std::logic_error);
  // Handlers send requests of their own by seeing their data source as the hub.
  EXPECT_EQ(dynamic_cast<IGameHub*>(typed->DataSource()), static_cast<IGameHub*>(&hub));

  GameHub<TestData> bare;
  auto lonely = std::make_shared<FnEventHandler<PingEvent, SharedData>>([](const PingEvent&) {});
  bare.Register(lonely);
  // Without controller data the typed access gives null instead of throwing.
  EXPECT_EQ(lonely->Data(), nullptr);

  auto e1 = std::make_shared<FnExecutor<ReadAction>>([](const ReadAction&, IDataSource&) { return true; });
  // Swaps the data while its own turn is running, which the last part of this test relies on.
  auto e2 = std::make_shared<FnExecutor<WriteAction>>([](const WriteAction&, IDataSource& source) {
    source.ReplaceGameData(std::make_shared<TestData>());
    return true;
  });
  hub.Register(e1);
  hub.Register(e2);

  auto loaded = std::make_shared<OtherData>();  // a subclass of the hub's type is accepted
  loaded->SetVersion(7);
  // Replacing data outside a turn passes the new object to the controller data and tells each
  // executor once. It keeps its version 7 and does not count as a change.
  hub.ReplaceGameData(loaded);
  EXPECT_EQ(hub.GameData().get(), loaded.get());
  EXPECT_EQ(hub.Data().get(), loaded.get());
  EXPECT_EQ(shared->GameData().get(), loaded.get());
  EXPECT_EQ(e1->dataSourceChanges, 1);
  EXPECT_EQ(e2->dataSourceChanges, 1);
  EXPECT_EQ(loaded->Version(), 7);
  EXPECT_FALSE(hub.DataChanged());

  EXPECT_THROW(hub.ReplaceGameData(std::make_shared<ForeignData>()), std::logic_error);
  EXPECT_THROW(hub.ReplaceGameData(nullptr), std::logic_error);
  // Both refused replacements leave the earlier data in place.
  EXPECT_EQ(hub.GameData().get(), loaded.get());

  // Data replaced inside a changing turn is the data whose version the turn bumps.
  hub.Process(std::make_shared<WriteAction>());
  EXPECT_NE(hub.GameData().get(), loaded.get());
  // The new object starts at 0 and takes the bump to 1, while the replaced one stays at 7.
  EXPECT_EQ(hub.GameData()->Version(), 1);
  EXPECT_EQ(loaded->Version(), 7);
}

// Carries its own verdict, so a test can turn the same request from refused to accepted.
class Validated : public Requests::Action {
 public:
  bool allowed = false;
};

// Counts its calls, to tell a refusal by IsValid from a run that failed.
class ValidatedExecutor : public ActionExecutor<Validated> {
 public:
  int runs = 0;
  int initialised = 0;

 protected:
  void Initialize() override { ++initialised; }
  bool IsValid(const Validated& request) override { return request.allowed; }
  bool Execute(const Validated&) override {
    ++runs;
    return true;
  }
};

TEST(GameHub, ExecutorRefusesInvalidRequestsWithoutRunningThem) {
  GameHub<TestData> hub;
  auto executor = std::make_shared<ValidatedExecutor>();
  hub.Register(executor);
  // Initialize runs once during registration, before any request is processed.
  EXPECT_EQ(executor->initialised, 1);
  EXPECT_EQ(executor->DataSource(), static_cast<IDataSource*>(&hub));

  auto request = std::make_shared<Validated>();
  EXPECT_FALSE(hub.Process(request).isValid);
  // The turn is invalid although Execute was not reached: the refusal alone makes it so.
  EXPECT_EQ(executor->runs, 0);
  request->allowed = true;
  EXPECT_TRUE(hub.Process(request).isValid);
  EXPECT_EQ(executor->runs, 1);

  IRequestHandler& asInterface = *executor;
  // Named, not a temporary: optimised GCC otherwise warns falsely that its fields are read uninitialised.
  const ReadAction unserved("unserved");
  // Through the untyped interface any action can be passed, so the executor checks the type itself
  // and throws on a mismatch.
  EXPECT_THROW(asInterface.Execute(unserved), std::bad_cast);
}

TEST(GameHub, ClearHistoriesEmptiesTheData) {
  GameHub<TestData> hub;
  hub.GameData()->EventHistories().push_back({std::make_shared<NamedCommand>()});
  hub.ClearHistories();
  EXPECT_TRUE(hub.Data()->EventHistories().empty());
}

}  // namespace
}  // namespace HubTest

// Log lines are named by the plain class name, so these types live in a namespace of their own.
namespace Tessel {
class LoggedAction : public GameCore::Requests::Action {};
class QuietAction : public GameCore::Requests::Action {
 public:
  // Keeps the Execute line of this request out of the log, so the lines counted below come from
  // what its executor causes.
  bool ShouldLog() const override { return false; }
};
class MissingAction : public GameCore::Requests::Action {};
struct MissingEvent : GameCore::IGameEvent {};
}  // namespace Tessel

namespace HubTest {
namespace {

TEST(GameHub, LogLinesOnlyWhileEnabled) {
  using Platform::LogLevel;
  // The log starts disabled, which the first capture relies on.
  GameHub<TestData> hub;
  hub.Register(std::make_shared<FnExecutor<Tessel::LoggedAction>>(
      [](const Tessel::LoggedAction&, IDataSource&) { return false; }));
  hub.Register(
      std::make_shared<FnExecutor<Tessel::QuietAction>>([](const Tessel::QuietAction&, IDataSource& source) {
        // Neither the action nor the event has a handler. The event is reported at once, the
        // action when the queue reaches it, hence their order in the log.
        source.Enqueue(std::make_shared<Tessel::MissingAction>());
        source.AddEvent(Tessel::MissingEvent{});
        return true;
      }));
  auto turn = [&] {
    hub.Process(std::make_shared<Tessel::QuietAction>());
    hub.Process(std::make_shared<Tessel::LoggedAction>());
  };

  {
    // A scope of its own ends this capture before the second one starts.
    TestSupport::LogCapture log;
    turn();
    EXPECT_TRUE(log.Lines().empty());
  }

  hub.SetEnableLog(true);
  hub.EnqueueEndTurn(std::make_shared<Tessel::LoggedAction>());
  hub.EnqueueEndTurn(std::make_shared<Tessel::MissingAction>());  // no warning at the end of a turn
  TestSupport::LogCapture log;
  turn();
  auto lines = log.Lines();
  // Four lines come from the turn of QuietAction: the event, the unhandled action and two
  // end-of-turn requests. The turn of LoggedAction fails, so it adds its own line and no
  // end-of-turn ones.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[0].text, "Handler for MissingEvent is not registered");
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[1].text, "No handler is registered for request type [MissingAction] !");
  EXPECT_EQ(lines[2].text, "Execute : LoggedAction - isValid: false");
  EXPECT_EQ(lines[3].text, "Execute : MissingAction - isValid: false");
  EXPECT_EQ(lines[4].level, LogLevel::Info);
  EXPECT_EQ(lines[4].text, "Execute: LoggedAction - isValid: false");
}

}  // namespace
}  // namespace HubTest
