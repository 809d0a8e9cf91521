/*
 * Checks two small helpers: a global slot that holds one shared instance per service type, and
 * functions that use a vector as a stack whose top is its end.
 */
#include "core/Locator.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/ListAsStackExtension.h"

namespace {

// Local to this file through the unnamed namespace, so no other test can have filled its slot and
// the first check may expect null.
struct ServiceA {
  int value = 0;
};
struct ServiceB {};

TEST(LocatorTest, EmptyUntilSetThenHoldsTheLastInstancePerServiceType) {
  EXPECT_EQ(GameCore::Locator<ServiceA>::Instance(), nullptr);

  auto first = std::make_shared<ServiceA>();
  auto second = std::make_shared<ServiceA>();
  GameCore::Locator<ServiceA>::Set(first);
  GameCore::Locator<ServiceA>::Set(second);
  EXPECT_EQ(GameCore::Locator<ServiceA>::Instance(), second);
  // Each service type has its own slot.
  EXPECT_EQ(GameCore::Locator<ServiceB>::Instance(), nullptr);

  // Setting null empties the slot, which also keeps the instance from outliving the test.
  GameCore::Locator<ServiceA>::Set(nullptr);
  EXPECT_EQ(GameCore::Locator<ServiceA>::Instance(), nullptr);
}

TEST(ListAsStackExtensionTest, PopsInReverseOfPushOrder) {
  std::vector<int> list;
  GameCore::ListAsStackExtension::Push(list, 1);
  GameCore::ListAsStackExtension::Push(list, 2);
  GameCore::ListAsStackExtension::Push(list, 3);
  EXPECT_EQ(GameCore::ListAsStackExtension::Pop(list), 3);
  EXPECT_EQ(GameCore::ListAsStackExtension::Pop(list), 2);
  EXPECT_EQ(list, std::vector<int>({1}));
}

TEST(ListAsStackExtensionTest, PushOfASequenceKeepsItsOrderWithTheLastOnTop) {
  std::vector<int> list{0};
  GameCore::Push(list, std::vector<int>{1, 2});
  GameCore::Push(list, {3, 4});
  EXPECT_EQ(list, std::vector<int>({0, 1, 2, 3, 4}));
  // Source and target are the same vector. Growing it can move the elements while they are being
  // read, yet the original five must be appended exactly once.
  GameCore::Push(list, list);
  EXPECT_EQ(list, std::vector<int>({0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  EXPECT_EQ(GameCore::Pop(list), 4);
}

TEST(ListAsStackExtensionTest, PopOfAnEmptyListThrowsAndLeavesItEmpty) {
  std::vector<std::unique_ptr<int>> list;
  // The check has to come before the vector is touched, since back() on an empty vector is
  // undefined.
  EXPECT_THROW(GameCore::ListAsStackExtension::Pop(list), std::out_of_range);
  EXPECT_TRUE(list.empty());
  // Move-only elements are moved in and out.
  GameCore::Push(list, std::make_unique<int>(7));
  EXPECT_EQ(*GameCore::Pop(list), 7);
}

}  // namespace
