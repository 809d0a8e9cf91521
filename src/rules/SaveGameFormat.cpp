#include "rules/SaveGameFormat.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/json/Json.h"

namespace Tessel::SaveGameFormat {
namespace {

using Json = Platform::Json::Value;
constexpr int kTileCount = MainGameData::kBoardWidth * MainGameData::kBoardHeight;

// The longest 64-bit value takes 20 characters, so the buffer suffices. to_chars writes no
// terminator, hence the append up to result.ptr.
void AppendInt(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

// Null for found means the key is absent. Being noreturn lets callers use their iterator or fall
// off the end of a function after the call without a further return.
[[noreturn]] void Fail(std::string_view where, std::string_view expected, const Json* found) {
  if (found == nullptr)
    throw SaveGameError(fmt::format("{}: expected {}, but it is missing", where, expected));
  std::string shown = found->dump();
  // Keeps the message short when a whole array or object stands in the wrong place: 57 characters
  // and three dots make 60.
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
  throw SaveGameError(fmt::format("{}: expected {}, found {}", where, expected, shown));
}

const Json& Member(const Json& object, const char* key, std::string_view where, std::string_view expected) {
  const auto it = object.find(key);
  if (it == object.end()) Fail(fmt::format("{}.{}", where, key), expected, nullptr);
  return *it;
}

// Accepts whole numbers only; 3.0, text and booleans end in Fail. The max must not be negative,
// because the unsigned branch casts it to an unsigned type.
int Int(const Json& value, std::string_view where, long long min = std::numeric_limits<int>::min(),
        long long max = std::numeric_limits<int>::max()) {
  const std::string expected = fmt::format("a whole number from {} to {}", min, max);
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // Compared as unsigned first, so that a value above the signed 64-bit range is refused before
    // the cast could turn it negative.
    if (v <= static_cast<std::uint64_t>(max) && static_cast<long long>(v) >= min) return static_cast<int>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= min && v <= max) return static_cast<int>(v);
  }
  Fail(where, expected, &value);
}

int IntMember(const Json& object, const char* key, long long min = std::numeric_limits<int>::min(),
              long long max = std::numeric_limits<int>::max()) {
  const Json& value = Member(object, key, "$", "a whole number");
  return Int(value, fmt::format("$.{}", key), min, max);
}

bool BoolMember(const Json& object, const char* key) {
  const Json& value = Member(object, key, "$", "true or false");
  if (!value.is_boolean()) Fail(fmt::format("$.{}", key), "true or false", &value);
  return value.get<bool>();
}

// Paths are only spelled out on failure: a good file has a hundred cells to read.
TileRef ReadTile(const Json& json, int col, int row, std::array<bool, kTileCount>& seen) {
  // An empty cell is valid and claims no id.
  if (json.is_null()) return nullptr;
  auto where = [&] { return fmt::format("$.tiles[{}][{}]", col, row); };
  if (!json.is_object()) Fail(where(), "null or a tile object", &json);
  auto member = [&](const Json& object, const char* key, const std::string& path) -> const Json& {
    const auto it = object.find(key);
    if (it == object.end()) Fail(path + "." + key, "a whole number", nullptr);
    return *it;
  };
  // The quick path for good values avoids building the texts that Int prepares on each call.
  // Anything else goes on to Int, which raises the error with its full path.
  auto small = [&](const Json& value, int max, const char* field) {
    if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      if (v >= 0 && v <= max) return static_cast<int>(v);
    }
    return Int(value, where() + field, 0, max);
  };
  const auto idIt = json.find("id");
  const auto typeIt = json.find("typeId");
  const auto posIt = json.find("pos");
  if (idIt == json.end()) Fail(where() + ".id", "a tile id", nullptr);
  if (typeIt == json.end()) Fail(where() + ".typeId", "a colour", nullptr);
  if (posIt == json.end()) Fail(where() + ".pos", "an object {\"col\", \"row\"}", nullptr);
  const int id = small(*idIt, kTileCount - 1, ".id");
  const int typeId = small(*typeIt, kColorCount - 1, ".typeId");
  // The range check above keeps id within 0 to 99, so it can index seen. The array is shared by
  // all cells of one load, which is how a repeat in another column is caught.
  if (seen[id]) throw SaveGameError(fmt::format("{}.id: tile id {} appears more than once", where(), id));
  seen[id] = true;
  const Json& pos = *posIt;
  if (!pos.is_object()) Fail(where() + ".pos", "an object {\"col\", \"row\"}", &pos);
  const Json& colJson = member(pos, "col", where() + ".pos");
  const Json& rowJson = member(pos, "row", where() + ".pos");
  // The position is stored twice, by place in the array and in the tile itself. Both must agree: a
  // tile at tiles[3][7] has to say col 3, row 7.
  const bool matches = colJson.is_number_integer() && rowJson.is_number_integer() &&
                       colJson.get<std::int64_t>() == col && rowJson.get<std::int64_t>() == row;
  if (!matches)
    throw SaveGameError(
        fmt::format("{}.pos: expected the tile's own cell {{\"col\":{},\"row\":{}}}, found {}", where(), col,
                    row, pos.dump()));
  auto tile = std::make_shared<Tile>(id, typeId);
  tile->pos = TilePos(col, row);
  return tile;
}

}  // namespace

void AppendTile(std::string& out, const Tile& tile) {
  out += "{\"id\":";
  AppendInt(out, tile.id);
  out += ",\"typeId\":";
  AppendInt(out, tile.typeId);
  out += ",\"pos\":{\"col\":";
  AppendInt(out, tile.pos.col);
  out += ",\"row\":";
  AppendInt(out, tile.pos.row);
  out += "}}";
}

std::string Serialize(const MainGameData& data, const SerializerSettings& /*settings*/) {
  std::string out;
  // Saves regrowth: a tile with a two-digit id takes 44 characters, so a full board needs about
  // 4,500 and the other fields fit in the rest.
  out.reserve(6400);
  out += "{\"stage\":";
  AppendInt(out, data.stage);
  out += ",\"score\":";
  AppendInt(out, data.score);
  out += ",\"lastScore\":";
  AppendInt(out, data.lastScore);
  out += ",\"isStageClear\":";
  AppendBool(out, data.isStageClear);
  out += ",\"isShowRandomGift\":";
  AppendBool(out, data.isShowRandomGift);
  out += ",\"turn\":";
  AppendInt(out, data.turn);
  out += ",\"tiles\":[";
  for (int c = 0; c < MainGameData::kBoardWidth; ++c) {
    if (c > 0) out += ',';
    out += '[';
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
      if (r > 0) out += ',';
      if (const TileRef& tile = data.tiles[c][r])
        AppendTile(out, *tile);
      else
        out += "null";
    }
    out += ']';
  }
  out += "],\"sprIndice\":{";
  bool first = true;
  // The map's colour numbers become text keys, as JSON requires. Deserialize demands all of 0 to
  // 4, so a match must have a variant for each colour before it is written.
  for (const auto& [colour, index] : data.sprIndice) {
    if (!first) out += ',';
    first = false;
    out += '"';
    AppendInt(out, colour);
    out += "\":";
    AppendInt(out, index);
  }
  out += "},\"Version\":";
  AppendInt(out, data.Version());
  out += ",\"GameState\":";
  AppendInt(out, static_cast<int>(data.GameState()));
  out += '}';
  return out;
}

std::shared_ptr<MainGameData> Deserialize(std::string_view text, const SerializerSettings& /*settings*/) {
  Json root;
  try {
    root = Platform::Json::Parse(text);
  } catch (const Platform::Json::JsonError& error) {
    throw SaveGameError(fmt::format("expected JSON text: {}", error.what()));
  }
  if (!root.is_object()) Fail("$", "an object", &root);

  auto data = std::make_shared<MainGameData>();
  data->stage = IntMember(root, "stage", 0, kMaxStage);
  data->score = IntMember(root, "score", 0, kMaxCount);
  data->lastScore = IntMember(root, "lastScore", 0, kMaxCount);
  data->isStageClear = BoolMember(root, "isStageClear");
  data->isShowRandomGift = BoolMember(root, "isShowRandomGift");
  data->turn = IntMember(root, "turn", 0, kMaxCount);

  const Json& tiles = Member(root, "tiles", "$", "10 columns of 10 cells");
  if (!tiles.is_array() || tiles.size() != MainGameData::kBoardWidth)
    Fail("$.tiles", "10 columns of 10 cells", &tiles);
  std::array<bool, kTileCount> seen{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c) {
    const Json& column = tiles[c];
    if (!column.is_array() || column.size() != MainGameData::kBoardHeight)
      Fail(fmt::format("$.tiles[{}]", c), "a column of 10 cells", &column);
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) data->tiles[c][r] = ReadTile(column[r], c, r, seen);
  }

  const Json& sprites = Member(root, "sprIndice", "$", "an object with keys \"0\" to \"4\"");
  if (!sprites.is_object()) Fail("$.sprIndice", "an object with keys \"0\" to \"4\"", &sprites);
  for (int colour = 0; colour < kColorCount; ++colour) {
    const std::string key = std::to_string(colour);
    data->sprIndice[colour] = Int(Member(sprites, key.c_str(), "$.sprIndice", "a sprite variant 0 to 4"),
                                  "$.sprIndice." + key, 0, MainGameData::kSpriteVariantCount - 1);
  }

  data->SetVersion(IntMember(root, "Version", 0, kMaxCount));
  // A match in play, or a lost one whose continue is still open; any other state would leave the
  // restored board dead.
  const int state = IntMember(root, "GameState");
  if (state != static_cast<int>(GameCore::GameState::Playing) &&
      state != static_cast<int>(GameCore::GameState::Ended))
    Fail("$.GameState", "2 (a match in play) or 3 (a lost match)", &root["GameState"]);
  data->SetGameState(static_cast<GameCore::GameState>(state));
  return data;
}

// Shows colour numbers, with an underscore for an empty cell. Rows run from the highest down, so
// row 0 is the bottom line.
std::string BoardText(const MainGameData& data) {
  std::string text;
  // Ten rows of 20 characters and 9 line breaks make 209 for one-digit colours, within the 210
  // reserved.
  text.reserve(MainGameData::kBoardHeight * (MainGameData::kBoardWidth * 2 + 1));
  for (int r = MainGameData::kBoardHeight - 1; r >= 0; --r) {
    if (r < MainGameData::kBoardHeight - 1) text += '\n';
    for (int c = 0; c < MainGameData::kBoardWidth; ++c) {
      if (const TileRef& tile = data.tiles[c][r])
        AppendInt(text, tile->typeId);
      else
        text += '_';
      text += ' ';
    }
  }
  return text;
}

}  // namespace Tessel::SaveGameFormat
