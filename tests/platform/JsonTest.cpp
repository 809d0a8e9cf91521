/*
 * Covers two ways of reading JSON into C++ objects, both driven by the VisitFields list of the
 * target type. ReadText lays a text over an object that already has values, keeps what the text
 * omits and throws JsonError with a path starting at "$". ConfigReader demands each field,
 * replaces lists and throws ConfigError with the file name and the path. Further tests cover the
 * registry that builds types by name and the nesting limit that parsing enforces.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "platform/json/ConfigReader.h"
#include "platform/json/Json.h"
#include "platform/json/TypeRegistry.h"
#include "support/LogCapture.h"

namespace {

enum class Shape { Round = 1, Square = 2 };

struct Cell {
  int x = 0;
  bool lit = false;
  // Self is a template parameter so that one list can serve a const object being written as well
  // as one being filled.
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("x", self.x);
    v("lit", self.lit);
  }
};

// The starting values are mostly not empty, so that a test can tell kept, appended and replaced
// values apart: list begins as {1}, and byShape already holds both shapes.
struct Sample {
  std::int32_t count = 7;
  std::int64_t big = 0;
  std::optional<std::string> name;
  std::string text = "keep";
  Shape shape = Shape::Round;
  std::vector<int> list{1};
  std::map<Shape, int> byShape{{Shape::Round, 1}, {Shape::Square, 2}};
  std::map<int, std::string> byNumber{{5, "five"}};
  std::array<std::array<int, 3>, 2> grid{};
  std::vector<std::vector<int>> rows;
  std::shared_ptr<Cell> cell;
  int scratch = 99;  // never written

  // The order of these calls is the order of the keys in the written text, so moving a line
  // changes the output that the first test compares.
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("count", self.count);
    v("big", self.big);
    v("name", self.name);
    v("text", self.text);
    v("shape", self.shape);
    v("list", self.list);
    v("byShape", self.byShape);
    v("byNumber", self.byNumber);
    v("grid", self.grid);
    v("rows", self.rows);
    v("cell", self.cell);
  }
};

// A configuration type as ConfigReader reads it.
struct Row {
  int size = 0;
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("size", self.size);
  }
};

struct Tuning {
  int count = 0;
  float rate = 0;
  std::vector<int> levels;
  std::vector<Row> rows;
  Row last;
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("count", self.count);
    // The range includes its ends, as the cases below with rate 0 pass this field, and its limits
    // appear in the error text as "a number from 0 to 1".
    v("rate", self.rate, Platform::Json::Range{0, 1});
    v("levels", self.levels);
    v("rows", self.rows);
    v("last", self.last);
  }
};

}  // namespace

// A template can only be specialised from a namespace that encloses its own, so this stands
// outside the unnamed namespace above.
template <>
struct Platform::Json::EnumNames<Shape> {
  // The names serve as map keys: Round is written as the key "Round" in byShape, but as the number
  // 1 in the plain field shape. Reading refuses a key that is not in this table.
  static constexpr std::array<std::pair<Shape, std::string_view>, 2> kNames{
      {{Shape::Round, "Round"}, {Shape::Square, "Square"}}};
};

using namespace Platform::Json;

TEST(JsonTest, WritesFieldsInDeclarationOrderWithNamedAndNumberedKeys) {
  Sample s;
  s.name = "a";
  s.grid[1][2] = 9;
  s.rows = {{1, 2}, {}};
  s.cell = std::make_shared<Cell>();
  s.cell->lit = true;
  EXPECT_EQ(
      Dump(Write(s)),
      R"({"count":7,"big":0,"name":"a","text":"keep","shape":1,"list":[1],"byShape":{"Round":1,"Square":2},)"
      R"("byNumber":{"5":"five"},"grid":[[0,0,0],[0,0,9]],"rows":[[1,2],[]],"cell":{"x":0,"lit":true}})");

  Sample back;
  // Reading appends to lists, so without this the starting {1} and the written [1] would give {1,
  // 1}.
  back.list.clear();
  ReadText(Dump(Write(s)), back);
  EXPECT_EQ(back.grid[1][2], 9);
  EXPECT_EQ(back.rows, s.rows);
  ASSERT_TRUE(back.cell);
  EXPECT_TRUE(back.cell->lit);
  EXPECT_EQ(back.name, "a");
}

TEST(JsonTest, ReadingLaysTheFileOverTheConstructedObject) {
  // The text below leaves most fields out. A null is accepted for the optional name, the unknown
  // key is skipped with all that is nested in it, and number keys may be negative.
  Sample s;
  s.scratch = 5;
  ReadText(
      R"({"list":[2,3],"byShape":{"Square":20},"byNumber":{"-3":"minus"},"unknown":{"deep":[1]},"name":null})",
      s);
  EXPECT_EQ(s.count, 7);                           // missing key keeps its value
  EXPECT_EQ(s.text, "keep");                       //
  EXPECT_EQ(s.list, (std::vector<int>{1, 2, 3}));  // appended
  EXPECT_EQ(s.byShape.at(Shape::Round), 1);        // kept
  EXPECT_EQ(s.byShape.at(Shape::Square), 20);      // replaced
  EXPECT_EQ(s.byNumber.at(5), "five");
  EXPECT_EQ(s.byNumber.at(-3), "minus");
  EXPECT_EQ(s.name, std::nullopt);
  EXPECT_EQ(s.scratch, 5);
}

TEST(JsonTest, ValuesOfTheWrongTypeAreRefusedWithTheirPath) {
  struct Case {
    const char* json;
    const char* path;
  };
  // The numbers sit just outside their types: 2147483648 is one above the largest 32-bit value,
  // -2147483649 one below the smallest, and 18446744073709551615 needs an unsigned 64-bit type.
  // The path "$.list[2]" counts in the target: the list starts as {1}, the 1 from the text lands
  // at index 1, so true would be index 2. Fixed arrays need their exact length, and a bad map key
  // is reported with the path of the map.
  const Case cases[] = {
      {R"({"count":"12"})", "$.count"},
      {R"({"count":2147483648})", "$.count"},
      {R"({"count":-2147483649})", "$.count"},
      {R"({"count":1.5})", "$.count"},
      {R"({"big":18446744073709551615})", "$.big"},
      {R"({"text":5})", "$.text"},
      {R"({"shape":7})", "$.shape"},
      {R"({"list":{"a":1}})", "$.list"},
      {R"({"list":[1,true]})", "$.list[2]"},
      {R"({"byShape":{"Triangle":1}})", "$.byShape"},
      {R"({"byShape":[1]})", "$.byShape"},
      {R"({"byNumber":{"x1":"a"}})", "$.byNumber"},
      {R"({"byNumber":{"99999999999":"a"}})", "$.byNumber"},
      {R"({"grid":[[1,2,3]]})", "$.grid"},
      {R"({"grid":[[1,2,3],[1,2]]})", "$.grid[1]"},
      {R"({"cell":{"lit":1}})", "$.cell.lit"},
      {R"([1])", "$"},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps the starting list at one element, on which the index in
    // "$.list[2]" depends.
    Sample s;
    try {
      ReadText(c.json, s);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const JsonError& error) {
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << c.json << ": " << error.what();
    }
  }
  Sample s;
  // Texts that are cut off or no JSON at all end in the same exception type as wrong values, so
  // one catch is enough for callers.
  EXPECT_THROW(ReadText("{\"count\":", s), JsonError);
  EXPECT_THROW(ReadText("\x01\xff garbage", s), JsonError);
}

TEST(JsonTest, TypeRegistryBuildsOnlyRegisteredNames) {
  struct Base {
    virtual ~Base() = default;
  };
  struct Derived : Base {};
  TypeRegistry<Base> registry;
  const auto& entry = registry.Register<Derived>("Game.Derived");
  // Registering a type again returns its first entry and ignores the new name, which is why
  // "Other" is not found below.
  EXPECT_EQ(&registry.Register<Derived>("Other"), &entry);
  EXPECT_EQ(registry.FindByName("Game.Derived"), &entry);
  EXPECT_EQ(registry.FindByName("Other"), nullptr);
  // A name that was not registered gives null, even if a C++ type of that name exists, so text
  // from a file can only select from the registered types.
  EXPECT_EQ(registry.FindByName("std::string"), nullptr);
  // The entry hands out a Base pointer; the cast looks at the real type of the object behind it.
  EXPECT_NE(dynamic_cast<Derived*>(entry.make().get()), nullptr);
  EXPECT_EQ(TypeName("Game.Derived", "Game"), "Game.Derived, Game");
}

TEST(JsonTest, StrictReadingNeedsEveryFieldAndNamesTheFirstThatDoesNotFit) {
  const std::string good =
      R"({"count": 3, "rate": 0.5, "levels": [1, 2], "rows": [{"size": 4}], "last": {"size": 5}})";
  Tuning tuning;
  tuning.levels = {9};
  ConfigReader("cfg.json").ReadFields(Parse(good), tuning);
  EXPECT_EQ(tuning.count, 3);
  EXPECT_FLOAT_EQ(tuning.rate, 0.5f);
  EXPECT_EQ(tuning.levels, (std::vector<int>{1, 2})) << "lists are replaced, not appended to";
  ASSERT_EQ(tuning.rows.size(), 1u);
  EXPECT_EQ(tuning.rows[0].size, 4);
  EXPECT_EQ(tuning.last.size, 5);

  struct Case {
    std::string json;
    std::string message;
  };
  // Too long to be shown in full: the message has the opening quote, 56 letters and three dots, 60
  // characters together, and no closing quote.
  const std::string longText(100, 'x');
  // Fields are checked in VisitFields order and reading stops at the first that does not fit. So
  // each case supplies just the fields before the one it is about: {"count": 3} fails at rate, and
  // the missing levels, rows and last are not mentioned.
  const Case cases[] = {
      // Wrong type, and the value shown cut short.
      {R"({"count": "3"})", R"(cfg.json: count: expected a whole number in the 32-bit range, found "3")"},
      {R"({"count": 1.5})", "cfg.json: count: expected a whole number in the 32-bit range, found 1.5"},
      {R"({"count": ")" + longText + "\"}",
       R"(cfg.json: count: expected a whole number in the 32-bit range, found ")" + longText.substr(0, 56) +
           "..."},
      {R"({"count": 3, "rate": "high"})", R"(cfg.json: rate: expected a number, found "high")"},
      {R"({"count": 3, "rate": 0, "levels": {}})",
       "cfg.json: levels: expected a list of whole numbers, found {}"},
      {"[1]", "cfg.json: (top level): expected an object, found [1]"},
      // Missing.
      {"{}", "cfg.json: count: expected a whole number, but the field is missing"},
      {R"({"count": 3})", "cfg.json: rate: expected a number from 0 to 1, but the field is missing"},
      // Out of range.
      {R"({"count": 3000000000})",
       "cfg.json: count: expected a whole number in the 32-bit range, found 3000000000"},
      {R"({"count": 3, "rate": 1.5})", "cfg.json: rate: expected a number from 0 to 1, found 1.5"},
      {R"({"count": 3, "rate": -0.1})", "cfg.json: rate: expected a number from 0 to 1, found -0.1"},
      // Nested paths.
      {R"({"count": 3, "rate": 0, "levels": [1, true]})",
       "cfg.json: levels[1]: expected a whole number in the 32-bit range, found true"},
      {R"({"count": 3, "rate": 0, "levels": [], "rows": [{"size": 1}, 7]})",
       "cfg.json: rows[1]: expected an object, found 7"},
      {R"({"count": 3, "rate": 0, "levels": [], "rows": [{"size": 1}, {}]})",
       "cfg.json: rows[1].size: expected a whole number, but the field is missing"},
      {R"({"count": 3, "rate": 0, "levels": [], "rows": [], "last": {"size": null}})",
       "cfg.json: last.size: expected a whole number in the 32-bit range, found null"},
      // Not JSON at all.
      {R"({"count": )", "cfg.json: expected JSON text: "},
  };
  for (const Case& c : cases) {
    Tuning t;
    try {
      const ConfigReader reader("cfg.json");
      reader.ReadFields(reader.Parse(c.json), t);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ConfigError& error) {
      // Finding the message at position 0 compares only the beginning, because the last case ends
      // in the parser's own wording.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.json << ": " << error.what();
    }
  }
}

TEST(JsonTest, StrictReadingWarnsAboutUnknownKeysAndIgnoresThem) {
  TestSupport::LogCapture log;
  Tuning tuning;
  ConfigReader("cfg.json")
      .ReadFields(Parse(R"({"count": 3, "rate": 0, "levels": [], "rows": [{"size": 1, "sise": 2}],)"
                        R"( "last": {"size": 5}, "cont": 4})"),
                  tuning);
  EXPECT_EQ(tuning.rows[0].size, 1);
  // "cont" stands last in the text but is reported first: the keys of the outer object come before
  // those of the rows inside it.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"cfg.json: cont: unknown field ignored",
                                                   "cfg.json: rows[0].sise: unknown field ignored"}));
}

TEST(JsonTest, ParsingRefusesNestingDeeperThanTheLimit) {
  // Repeats the opening part, puts inner in the middle and repeats the closing part: depth 2 with
  // brackets gives "[[]]".
  const auto nested = [](int depth, const char* open, const char* inner, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // Exactly kMaxDepth levels still parse and one more is refused, for lists and objects alike.
  EXPECT_NO_THROW(Parse(nested(kMaxDepth, "[", "", "]")));
  EXPECT_NO_THROW(Parse(nested(kMaxDepth, R"({"a":)", "1", "}")));
  EXPECT_THROW(Parse(nested(kMaxDepth + 1, "[", "", "]")), JsonError);
  EXPECT_THROW(Parse(nested(kMaxDepth + 1, R"({"a":)", "1", "}")), JsonError);
  // A hostile file: refused without recursing, whole or cut off.
  EXPECT_THROW(Parse(nested(1'000'000, "[", "", "]")), JsonError);
  EXPECT_THROW(Parse(std::string(1'000'000, '[')), JsonError);
  // Each step opens a list and an object, so mixing the two kinds must not get round the count.
  EXPECT_THROW(Parse(nested(1'000'000, R"([{"a":)", "1", "}]")), JsonError);
  // Brackets inside texts do not nest.
  EXPECT_EQ(Parse("[\"" + std::string(100, '[') + "\\\"{\"]").size(), 1u);

  try {
    // A hundred levels exceed the 64 in the message. ConfigReader turns the parser's error into a
    // ConfigError that begins with the file name.
    ConfigReader("deep.json").Parse(nested(100, "[", "", "]"));
    ADD_FAILURE() << "accepted";
  } catch (const ConfigError& error) {
    EXPECT_EQ(std::string(error.what()),
              "deep.json: expected JSON text: the text nests deeper than 64 levels");
  }
}
