/*
 * Checks when two delegates are equal and how a callback list relies on that. Removal looks for an
 * equal delegate, so a newly built one can take out a handler added earlier. Listener writes its
 * name and the value into a shared log, whose order shows the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/Delegate.h"

using namespace GameCore;

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void OnValue(int v) { log->push_back(name + std::to_string(v)); }
  void OnOther(int v) { log->push_back(name + "other" + std::to_string(v)); }
};

TEST(CallbackTest, DelegatesCompareByReceiverAndMethod) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  using D = Delegate<int>;
  EXPECT_EQ(D::From<&Listener::OnValue>(&a), D::From<&Listener::OnValue>(&a));
  EXPECT_FALSE(D::From<&Listener::OnValue>(&a) == D::From<&Listener::OnValue>(&b));
  EXPECT_FALSE(D::From<&Listener::OnValue>(&a) == D::From<&Listener::OnOther>(&a));
  auto lambda = [](int) {};
  EXPECT_EQ(D(lambda), D(lambda));
  // The bodies do the same, but each lambda expression has its own type, so the delegates differ.
  EXPECT_FALSE(D(lambda) == D([](int) {}));
  EXPECT_FALSE(static_cast<bool>(D()));
}

TEST(CallbackTest, InvokesInOrderAndRemovesTheFirstEqualHandler) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Callback<int> callback;
  callback += Delegate<int>::From<&Listener::OnValue>(&a);
  callback += Delegate<int>::From<&Listener::OnValue>(&b);
  callback += Delegate<int>::From<&Listener::OnValue>(&a);
  callback.Add(Delegate<int>());  // an empty handler is not added
  EXPECT_EQ(callback.Count(), 3u);
  callback(1);
  // The list holds a, b, a. Removing the first a leaves b, a, which is why b2 comes before a2.
  callback -= Delegate<int>::From<&Listener::OnValue>(&a);
  callback(2);
  EXPECT_EQ(log, std::vector<std::string>({"a1", "b1", "a1", "b2", "a2"}));
}

TEST(CallbackTest, HandlersChangingTheListDuringInvokeDoNotDisturbIt) {
  std::vector<std::string> log;
  Callback<> callback;
  Delegate<> second([&] { log.push_back("second"); }, &log);
  callback += [&] {
    log.push_back("first");
    callback -= second;
    callback += [&] { log.push_back("added"); };
  };
  callback += second;
  // A call keeps to the handlers it began with: second still runs although it was just removed,
  // and the added one waits for the next call.
  callback();
  EXPECT_EQ(log, std::vector<std::string>({"first", "second"}));
  log.clear();
  callback();
  EXPECT_EQ(log, std::vector<std::string>({"first", "added"}));
}

}  // namespace
