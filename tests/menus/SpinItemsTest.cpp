/*
 * Tests the reader of the wheel's segments: the shipped file loads with its expected contents, and
 * bad input raises a ConfigError whose message names the file, the field and what was expected.
 * Parse is given text and a name to use in messages, while Load reads from a path.
 */
#include <gtest/gtest.h>

#include <string>

#include "menus/SpinItems.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel;

TEST(SpinItems, TheShippedWheelHasEightSegmentsOfCoinsAndChangeColours) {
  const auto items = SpinItems::Load(TestSupport::SourceDir() / "assets" / "config" / SpinItems::kFile);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].reward, SpinReward::Coin);
  EXPECT_EQ(items[0].quantity, 50);
  EXPECT_EQ(items[1].reward, SpinReward::ChangeColor);
  EXPECT_EQ(items[1].sprite, "powerup_change_color");
}

TEST(SpinItems, ABadFileNamesTheFieldAndWhatWasExpected) {
  // One valid segment. Alone it makes a list that is one short of the minimum of 2; placed first,
  // it moves the fault under test to items[1].
  const std::string two = R"({"reward": "Coin", "quantity": 1, "sprite": "coin"})";
  struct Case {
    std::string text;
    std::string message;
  };
  // In the "Gem" case the second segment is bad as well, but the message names items[0].reward, so
  // the first fault found is the one reported.
  const Case cases[] = {
      {"[]", "w.json: (top level): expected an object, found []"},
      {"{}", "w.json: items: expected a list of 2 to 12 segments, but the field is missing"},
      {"{\"items\": [" + two + "]}", "w.json: items: expected a list of 2 to 12 segments, found [{"},
      {"{\"items\": [" + two + ", 3]}", "w.json: items[1]: expected an object, found 3"},
      {R"({"items": [{"reward": "Gem", "quantity": 1, "sprite": "coin"}, {}]})",
       R"(w.json: items[0].reward: expected "Coin" or "ChangeColor", found "Gem")"},
      {"{\"items\": [" + two + R"(, {"reward": "Coin", "quantity": -1, "sprite": "coin"}]})",
       "w.json: items[1].quantity: expected a whole number from 0 to 10000, found -1"},
      {"{\"items\": [" + two + R"(, {"reward": "Coin", "quantity": 1.5, "sprite": "coin"}]})",
       "w.json: items[1].quantity: expected a whole number from 0 to 10000, found 1.5"},
      {"{\"items\": [" + two + R"(, {"reward": "Coin", "quantity": 1, "sprite": "coins"}]})",
       R"(w.json: items[1].sprite: expected the name of an interface image, found "coins")"},
      {"{\"items\": [" + two + R"(, {"reward": "Coin", "quantity": 1}]})",
       "w.json: items[1].sprite: expected the name of an interface image, but the field is missing"},
      {"{\"items\": ", "w.json: expected JSON text: "},
  };
  for (const Case& c : cases) {
    try {
      SpinItems::Parse(c.text, "w.json");
      // Reached only when Parse accepts the text, which would otherwise let a bad case pass
      // unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const Platform::Json::ConfigError& e) {
      // Only the start is compared, as some messages run on: the one-segment list is quoted from
      // "[{" onwards, and the unfinished JSON text is followed by further detail.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.text;
    }
  }
}

TEST(SpinItems, AMissingFileFails) {
  TestSupport::TempDir dir;
  EXPECT_THROW(SpinItems::Load(dir / "none.json"), Platform::Json::ConfigError);
}

}  // namespace
