/*
 * Checks that ParseScript turns a JSON array of timed input entries into ScriptEntry values, and
 * that it refuses a malformed script with a message that points to the fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/InputScript.h"

namespace {

using Platform::Engine::ScriptEntry;
using Tessel::ParseScript;

TEST(ScriptTest, AcceptsTheEntryKindsAndNamesTheBadEntry) {
  std::string error;
  auto ok =
      ParseScript(R"([{"at": 0, "tap": [540, 960]}, {"at": 0.5, "down": [1, 2]}, {"at": 0.5, "move": [3, 4]},
                            {"at": 1, "up": [3, 4]}, {"at": 2, "key": "Escape"}, {"at": 2, "key": "`"},
                            {"at": 3, "text": "coins 500"}])",
                  error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(ok->size(), 7u);
  // Entries 1 and 2 share the time 0.5: equal times are allowed and the written order is kept, so
  // the move stays at index 2.
  EXPECT_EQ((*ok)[2].kind, ScriptEntry::Kind::Move);
  EXPECT_EQ((*ok)[4].key, "Escape");
  EXPECT_EQ((*ok)[5].key, "`");
  EXPECT_EQ((*ok)[6].kind, ScriptEntry::Kind::Text);
  EXPECT_EQ((*ok)[6].text, "coins 500");

  struct Bad {
    const char* json;
    // A fragment that the error text must contain.
    const char* mentions;
  };
  // Entries are numbered from 0, so a time of -1 in the second one is reported as "entry 1". Going
  // from 1 back to 0.5 breaks the time order.
  const Bad bad[] = {
      {"{}", "array"},
      {"[1,", "not valid JSON"},
      {R"([{"tap": [1, 2]}])", "entry 0"},
      {R"([{"at": 0, "tap": [1, 2]}, {"at": -1, "tap": [1, 2]}])", "entry 1"},
      {R"([{"at": 1, "tap": [1, 2]}, {"at": 0.5, "tap": [1, 2]}])", "time order"},
      {R"([{"at": 0, "tap": [1]}])", "\"tap\" must be [x, y]"},
      {R"([{"at": 0, "key": "NoSuchKey"}])", "\"key\""},
      {R"([{"at": 0}])", "exactly one"},
      {R"([{"at": 0, "tap": [1, 2], "up": [1, 2]}])", "exactly one"},
      {R"([{"at": 0, "text": 5}])", "\"text\" must be the text"},
      {R"([{"at": 0, "text": "fps", "key": "Return"}])", "exactly one"},
      {R"([{"at": 0, "tap": [1, 2], "wait": 1}])", "unknown field \"wait\""},
  };
  for (const auto& b : bad) {
    // Cleared so that a message left by the previous case cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(ParseScript(b.json, error)) << b.json;
    EXPECT_NE(error.find(b.mentions), std::string::npos) << b.json << " -> " << error;
  }
}

}  // namespace
