/*
 * Checks that types are numbered per family, from 0 in order of registration, and that Clear
 * starts the count again. The tables outlive a test, so each one first clears the families it
 * uses.
 */
#include "core/TypeManager.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

using GameCore::TypeManager;

struct FamilyA {};
struct FamilyB {};
struct First {};
struct Second {};
struct Third {};

TEST(TypeManagerTest, IndicesAreDenseInRegistrationOrderPerFamily) {
  TypeManager<FamilyA>::Clear();
  TypeManager<FamilyB>::Clear();
  TestSupport::LogCapture capture;

  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<First>(), 0);
  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<Second>(), 1);
  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<Third>(), 2);
  EXPECT_EQ(TypeManager<FamilyB>::RegisterType<Third>(), 0) << "each family counts on its own";
  EXPECT_EQ(capture.Count(Platform::LogLevel::Warning), 0);

  // Registering a type again returns the index it already has and logs one warning.
  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<Second>(), 1);
  EXPECT_EQ(capture.Count(Platform::LogLevel::Warning, "Type Second is already registered"), 1);

  EXPECT_EQ(TypeManager<FamilyA>::IndexOf<Third>(), 2);
  EXPECT_EQ(TypeManager<FamilyB>::IndexOf<First>(), -1);
  // FamilyB is just another type here. It gets 3, right after Third's 2.
  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<FamilyB>(), 3) << "a duplicate takes no index";
}

TEST(TypeManagerTest, ClearStartsAgainAtZero) {
  TypeManager<FamilyA>::Clear();
  TypeManager<FamilyA>::RegisterType<First>();
  TypeManager<FamilyA>::RegisterType<Second>();
  TypeManager<FamilyA>::Clear();
  EXPECT_EQ(TypeManager<FamilyA>::IndexOf<First>(), -1);
  EXPECT_EQ(TypeManager<FamilyA>::RegisterType<Second>(), 0);
}

}  // namespace
