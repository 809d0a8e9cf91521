/*
 * Checks how SignalBus queues signals and delivers them to single and batch handlers. Bind's
 * second argument picks the path: false defers a handler to Dispatch, true calls it inside Fire.
 * Dispatch takes the single handlers in turn, giving each the whole queue, then calls the batch
 * handlers and resets the count. Many tests change the bus from inside a handler, by firing,
 * binding, unbinding, clearing or throwing, and pin down who still gets called in that pass and in
 * the next.
 */
#include "core/SignalBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using GameCore::BatchSignalHandler;
using GameCore::SignalBus;
using GameCore::SignalHandler;

struct Ping {
  int value = 0;
};

using Bus = SignalBus<Ping>;
using Log = std::vector<std::string>;

// Records what each named handler received, in call order.
SignalHandler<Ping> One(Log& log, std::string name) {
  // The name is copied into the handler but the log is held by reference, so the log must outlive
  // the binding.
  return SignalHandler<Ping>([&log, name](const Ping& p) { log.push_back(name + std::to_string(p.value)); },
                             &log);
}

// Distinct receivers with the same method, for unbinding by identity.
struct Listener {
  std::vector<int> got;
  std::vector<int> batches;
  void OnPing(const Ping& p) { got.push_back(p.value); }
  void OnBatch(const std::vector<Ping>& signals, int count) {
    // Reads count entries, not signals.size(): the vector passed on a flush is the queue itself,
    // which can have unused slots at its end.
    for (int i = 0; i < count; ++i) batches.push_back(signals[i].value);
  }
  // Builds a new handler per call. Handlers made from the same object and method compare equal, so
  // no copy has to be kept for Unbind.
  SignalHandler<Ping> Single() { return SignalHandler<Ping>::From<&Listener::OnPing>(this); }
  BatchSignalHandler<Ping> Batch() { return BatchSignalHandler<Ping>::From<&Listener::OnBatch>(this); }
};

TEST(SignalBusTest, QueueDoublesWhenFullAndDeliversInFiringOrder) {
  Bus bus;
  Listener listener;
  bus.Bind(listener.Single(), false);
  // {signals fired so far, queue length}
  const std::vector<std::pair<int, int>> lengths{{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {9, 16}};
  int fired = 0;
  // Rows continue from one another instead of starting over. Going from 4 to 5 signals overflows a
  // length of 4 and doubles it to 8; the ninth signal doubles 8 to 16.
  for (auto [total, length] : lengths) {
    while (fired < total) bus.Fire(Ping{++fired});
    EXPECT_EQ(bus.TotalSignal(), total);
    EXPECT_EQ(static_cast<int>(bus.Signals().size()), length) << "after " << total << " fires";
  }
  EXPECT_TRUE(listener.got.empty()) << "deferred subscribers wait for the flush";

  bus.Dispatch();
  EXPECT_EQ(listener.got, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(bus.TotalSignal(), 0);
  EXPECT_FALSE(bus.HasSignalInQueue());
  EXPECT_EQ(bus.Signals().size(), 16u) << "the queue never shrinks";
}

TEST(SignalBusTest, SinglesGetEverySignalInTurnThenBatchesGetTheQueueItself) {
  Bus bus;
  Log log;
  const std::vector<Ping>* handed = nullptr;
  // Bound first on purpose: the batch handler is still expected after both single handlers, so its
  // place comes from its kind and not from the order of binding.
  bus.Bind(BatchSignalHandler<Ping>(
               [&](const std::vector<Ping>& signals, int count) {
                 handed = &signals;
                 log.push_back("batch" + std::to_string(count));
               },
               &log),
           false);
  bus.Bind(One(log, "a"), false);
  bus.Bind(One(log, "b"), false);
  bus.Fire(Ping{1});
  bus.Fire(Ping{2});
  bus.Fire(Ping{3});

  bus.Dispatch();
  EXPECT_EQ(log, Log({"a1", "a2", "a3", "b1", "b2", "b3", "batch3"}));
  // Comparing addresses proves that the batch handler was given the queue and not a copy.
  EXPECT_EQ(handed, &bus.Signals());
}

TEST(SignalBusTest, FlushWithNothingQueuedCallsNobodyAndQueuedWithoutSubscribersIsDropped) {
  Bus bus;
  // With nobody bound, the signal is still queued, and the flush discards it. The listener bound
  // afterwards must therefore get nothing.
  bus.Fire(Ping{1});
  bus.Dispatch();
  EXPECT_EQ(bus.TotalSignal(), 0);

  Listener listener;
  bus.Bind(listener.Single(), false);
  bus.Bind(listener.Batch(), false);
  bus.Dispatch();
  EXPECT_TRUE(listener.got.empty());
  EXPECT_TRUE(listener.batches.empty());
}

TEST(SignalBusTest, SignalFiredDuringItsOwnFlushReachesOnlyThoseNotYetServed) {
  Bus bus;
  Log log;
  std::vector<int> batch;
  bus.Bind(One(log, "a"), false);
  bool fired = false;
  bus.Bind(SignalHandler<Ping>(
               [&](const Ping& p) {
                 log.push_back("b" + std::to_string(p.value));
                 // The flag limits this to one extra signal. Without it, each delivery to this
                 // handler would queue another, and its walk through the queue would not end.
                 if (!fired) {
                   fired = true;
                   bus.Fire(Ping{9});
                 }
               },
               &fired),
           false);
  bus.Bind(One(log, "c"), false);
  bus.Bind(BatchSignalHandler<Ping>(
               [&](const std::vector<Ping>& s, int n) {
                 for (int i = 0; i < n; ++i) batch.push_back(s[i].value);
               },
               &batch),
           false);
  bus.Fire(Ping{1});
  bus.Fire(Ping{2});

  bus.Dispatch();
  // By the time 9 is queued, "a" has finished its walk over 1 and 2. "b" is still walking and
  // picks it up, and "c" and the batch handler start later and see all three.
  EXPECT_EQ(log, Log({"a1", "a2", "b1", "b2", "b9", "c1", "c2", "c9"}));
  EXPECT_EQ(batch, std::vector<int>({1, 2, 9}));
  EXPECT_EQ(bus.TotalSignal(), 0) << "the late signal is dropped with the rest";

  log.clear();
  // The flush that delivered 9 also cleared it, so "a" never receives it, not even now.
  bus.Dispatch();
  EXPECT_TRUE(log.empty());
}

TEST(SignalBusTest, SignalReferenceStaysValidWhenTheHandlerGrowsTheQueue) {
  Bus bus;
  std::vector<int> seen;
  bool grown = false;
  bus.Bind(SignalHandler<Ping>(
               [&](const Ping& p) {
                 if (!grown) {
                   grown = true;
                   // Twenty more signals push the queue well past its starting length of 2 while p
                   // still refers to an element. Reading p afterwards must give the old value, so
                   // growth may not invalidate references already handed out.
                   for (int i = 0; i < 20; ++i) bus.Fire(Ping{100 + i});
                 }
                 seen.push_back(p.value);  // p points into the queue being grown
               },
               &seen),
           false);
  bus.Fire(Ping{1});
  bus.Fire(Ping{2});

  bus.Dispatch();
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  // Two original signals plus twenty added ones make 22, the last being 100 + 19.
  EXPECT_EQ(seen[21], 119);
}

TEST(SignalBusTest, SubscriberBoundDuringAFlushWaitsForTheNextOne) {
  Bus bus;
  Listener late;
  bool bound = false;
  bus.Bind(SignalHandler<Ping>(
               [&](const Ping&) {
                 // The guard keeps the second signal from binding the listener again, which would
                 // make it receive later signals twice.
                 if (!bound) bus.Bind(late.Single(), false);
                 bound = true;
               },
               &bound),
           false);
  bus.Fire(Ping{1});
  bus.Fire(Ping{2});
  bus.Dispatch();
  EXPECT_TRUE(late.got.empty());

  // Bound while signals wait: still receives them.
  Listener early;
  bus.Fire(Ping{3});
  // What counts is being bound when the flush starts, not when the signal was fired.
  bus.Bind(early.Single(), false);
  bus.Dispatch();
  EXPECT_EQ(late.got, std::vector<int>({3}));
  EXPECT_EQ(early.got, std::vector<int>({3}));
}

TEST(SignalBusTest, UnbindingWithAFreshHandlerRemovesTheEarlierBinding) {
  Bus bus;
  Listener a, b;
  bus.Bind(a.Single(), false);
  bus.Bind(a.Batch(), false);
  bus.Bind(b.Single(), false);
  bus.Bind(b.Single(), false);  // twice: called twice

  bus.Unbind(a.Single());
  bus.Unbind(a.Batch());
  // Equal bindings are counted separately, so one stays and 7 arrives exactly once.
  bus.Unbind(b.Single());  // removes one of the two
  Listener never;
  bus.Unbind(never.Single());  // never bound: nothing happens
  // A handler built from a bare lambda matches no binding here, and unbinding it must leave b's
  // remaining one alone.
  bus.Unbind(SignalHandler<Ping>([](const Ping&) {}));

  bus.Fire(Ping{7});
  bus.Dispatch();
  EXPECT_TRUE(a.got.empty());
  EXPECT_TRUE(a.batches.empty());
  EXPECT_EQ(b.got, std::vector<int>({7}));
}

TEST(SignalBusTest, RemovalDuringAFlushSkipsOnlyTheRemovedHandler) {
  struct Case {
    const char* name;
    int victim;  // index of the handler the first handler unbinds on its first signal
    Log expected;
  };
  // In the first case handler 0 removes itself while handling signal 1, so it misses signal 2 and
  // the others still get both. In the other two the victim is removed before its turn and receives
  // nothing in that very pass.
  const std::vector<Case> cases{
      {"itself, mid-queue", 0, {"0:1", "1:1", "1:2", "2:1", "2:2", "batch"}},
      {"a later one", 1, {"0:1", "0:2", "2:1", "2:2", "batch"}},
      {"the last one", 2, {"0:1", "0:2", "1:1", "1:2", "batch"}},
  };
  for (const auto& c : cases) {
    Bus bus;
    Log log;
    std::vector<SignalHandler<Ping>> handlers;
    // Each handler gets the address of its own element, giving the three otherwise identical
    // lambdas distinct identities for Unbind.
    int tags[3] = {0, 1, 2};
    bool removed = false;
    for (int i = 0; i < 3; ++i) {
      handlers.push_back(SignalHandler<Ping>(
          [&, i](const Ping& p) {
            log.push_back(std::to_string(i) + ":" + std::to_string(p.value));
            if (i == 0 && !removed) {
              removed = true;
              // The vector is captured by reference and is complete before the first signal is
              // fired, so any victim index is valid here, including one added after this lambda.
              bus.Unbind(handlers[c.victim]);
            }
          },
          &tags[i]));
    }
    for (auto& h : handlers) bus.Bind(h, false);
    bus.Bind(BatchSignalHandler<Ping>([&](const std::vector<Ping>&, int) { log.push_back("batch"); }), false);
    bus.Fire(Ping{1});
    bus.Fire(Ping{2});

    bus.Dispatch();
    EXPECT_EQ(log, c.expected) << c.name;

    // The removal holds after the pass, and the rest still run.
    log.clear();
    bus.Fire(Ping{3});
    bus.Dispatch();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& s) { return s == std::to_string(c.victim) + ":3"; }),
              0)
        << c.name;
    // Two surviving single handlers and the batch handler log one entry each.
    EXPECT_EQ(log.size(), 3u) << c.name;
  }
}

TEST(SignalBusTest, RemovingAnEarlierHandlerOrClearingDuringAFlushIsSafe) {
  Bus bus;
  Listener first, third;
  bus.Bind(first.Single(), false);
  // This handler stays bound and unbinds again on later signals, which is harmless because first
  // is already gone. On the first signal, removing an entry ahead of the current position must not
  // make the pass jump over third.
  bus.Bind(SignalHandler<Ping>([&](const Ping&) { bus.Unbind(first.Single()); }, &first), false);
  bus.Bind(third.Single(), false);
  bus.Fire(Ping{1});
  bus.Dispatch();
  EXPECT_EQ(first.got, std::vector<int>({1}));
  EXPECT_EQ(third.got, std::vector<int>({1})) << "no handler is skipped by the removal";

  Listener after;
  // Sits between third and after in binding order. Third has taken 2 and 3 by the time the clear
  // happens, while after has not been reached and must be left out.
  bus.Bind(SignalHandler<Ping>([&](const Ping&) { bus.ClearAll(); }, &after), false);
  bus.Bind(after.Single(), false);
  bus.Fire(Ping{2});
  bus.Fire(Ping{3});
  bus.Dispatch();
  EXPECT_TRUE(after.got.empty());
  EXPECT_EQ(third.got, std::vector<int>({1, 2, 3})) << "served before the clear";

  bus.Fire(Ping{4});
  bus.Dispatch();
  EXPECT_EQ(third.got, std::vector<int>({1, 2, 3})) << "every subscriber was dropped";
}

TEST(SignalBusTest, InstantSubscribersAreCalledInsideFireAndNotAtTheFlush) {
  Bus bus;
  Log log;
  int queuedDuringCall = -1;
  bus.Bind(SignalHandler<Ping>(
               [&](const Ping& p) {
                 queuedDuringCall = bus.TotalSignal();
                 log.push_back("i" + std::to_string(p.value));
               },
               &queuedDuringCall),
           true);
  bus.Bind(BatchSignalHandler<Ping>(
               [&](const std::vector<Ping>& s, int n) {
                 // An instant batch handler gets a list of exactly one signal, not the queue,
                 // whose length starts at 2.
                 EXPECT_EQ(s.size(), 1u);
                 log.push_back("ib" + std::to_string(n) + ":" + std::to_string(s[0].value));
               },
               &log),
           true);
  bus.Bind(One(log, "d"), false);

  bus.Fire(Ping{5});
  EXPECT_EQ(log, Log({"i5", "ib1:5"}));
  EXPECT_EQ(queuedDuringCall, 1) << "a single signal is queued before instant subscribers run";

  // The signal was queued as well as delivered at once, so the flush serves the deferred handler
  // but must not call the instant ones again.
  bus.Dispatch();
  EXPECT_EQ(log, Log({"i5", "ib1:5", "d5"}));
}

TEST(SignalBusTest, FiringAnArrayServesInstantSubscribersFirstThenQueuesIt) {
  Bus bus;
  Log log;
  std::vector<int> queuedDuringCall;
  const std::vector<Ping> fired{{1}, {2}, {3}};
  const std::vector<Ping>* handed = nullptr;
  // Queued before anything is bound, so it reaches no instant handler but makes the count 1. That
  // makes it visible below that the array is not yet queued while instant handlers run.
  bus.Fire(Ping{0});
  bus.Bind(SignalHandler<Ping>(
               [&](const Ping& p) {
                 queuedDuringCall.push_back(bus.TotalSignal());
                 log.push_back("a" + std::to_string(p.value));
               },
               &queuedDuringCall),
           true);
  bus.Bind(One(log, "b"), true);
  bus.Bind(BatchSignalHandler<Ping>(
               [&](const std::vector<Ping>& s, int n) {
                 handed = &s;
                 log.push_back("batch" + std::to_string(n));
               },
               &handed),
           true);

  bus.Fire(fired);
  EXPECT_EQ(log, Log({"a1", "a2", "a3", "b1", "b2", "b3", "batch3"}));
  EXPECT_EQ(handed, &fired) << "instant batches get the caller's array";
  // The count stays at 1 for all three calls; had the array been queued first, they would have
  // seen 4.
  EXPECT_EQ(queuedDuringCall, std::vector<int>({1, 1, 1}));
  EXPECT_EQ(bus.TotalSignal(), 4);
  EXPECT_EQ(bus.Signals().size(), 4u);
  // The queue holds 0, 1, 2, 3, so the array was appended in order behind the waiting signal and
  // fills the length of 4 exactly.
  EXPECT_EQ(bus.Signals()[3].value, 3);
}

TEST(SignalBusTest, AHandlerThatThrowsLeavesTheQueueAndTheBusStaysUsable) {
  Bus bus;
  Listener after;
  bool fail = true;
  // Kept in a variable so that the same handler can be unbound later.
  const SignalHandler<Ping> thrower(
      [&](const Ping&) {
        if (fail) {
          // Unbinds before throwing, so the removal is requested in a pass that never finishes
          // normally.
          bus.Unbind(after.Single());
          throw std::runtime_error("boom");
        }
      },
      &fail);
  bus.Bind(thrower, false);
  bus.Bind(after.Single(), false);
  bus.Fire(Ping{1});

  EXPECT_THROW(bus.Dispatch(), std::runtime_error);
  EXPECT_EQ(bus.TotalSignal(), 1) << "the queue is not reset by a failed delivery";

  // The removal made during the failed pass took effect, and later removals apply at once.
  fail = false;
  // Delivers signal 1 a second time, as it was still queued. The handler now returns quietly, and
  // the queue is emptied.
  bus.Dispatch();
  EXPECT_TRUE(after.got.empty());
  bus.Unbind(thrower);
  bus.Bind(after.Single(), false);
  bus.Fire(Ping{2});
  bus.Dispatch();
  // Receiving 2 alone shows that signal 1 did not linger and that the new binding works after the
  // failed pass.
  EXPECT_EQ(after.got, std::vector<int>({2}));
}

}  // namespace
