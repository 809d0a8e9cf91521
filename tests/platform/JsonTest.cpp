#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/TypeRegistry.h"

namespace {

enum class Shape { Round = 1, Square = 2 };

struct Cell {
  int x = 0;
  bool lit = false;
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("x", self.x);
    v("lit", self.lit);
  }
};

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

}  // namespace

template <>
struct Platform::Json::EnumNames<Shape> {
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
  back.list.clear();
  ReadText(Dump(Write(s)), back);
  EXPECT_EQ(back.grid[1][2], 9);
  EXPECT_EQ(back.rows, s.rows);
  ASSERT_TRUE(back.cell);
  EXPECT_TRUE(back.cell->lit);
  EXPECT_EQ(back.name, "a");
}

TEST(JsonTest, ReadingLaysTheFileOverTheConstructedObject) {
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
    Sample s;
    try {
      ReadText(c.json, s);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const JsonError& error) {
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << c.json << ": " << error.what();
    }
  }
  Sample s;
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
  EXPECT_EQ(&registry.Register<Derived>("Other"), &entry);
  EXPECT_EQ(registry.FindByName("Game.Derived"), &entry);
  EXPECT_EQ(registry.FindByName("Other"), nullptr);
  EXPECT_EQ(registry.FindByName("std::string"), nullptr);
  EXPECT_NE(dynamic_cast<Derived*>(entry.make().get()), nullptr);
  EXPECT_EQ(TypeName("Game.Derived", "Game"), "Game.Derived, Game");
}
