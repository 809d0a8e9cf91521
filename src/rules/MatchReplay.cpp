#include "rules/MatchReplay.h"

#include <array>
#include <charconv>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "platform/json/ConfigReader.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "rules/GameRequests.h"
#include "rules/SaveGameFormat.h"
#include "rules/Wallet.h"

namespace Tessel {
namespace {

using Json = Platform::Json::Value;
using Kind = ReplayInput::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 8> kKindNames{{
    {Kind::Pop, "pop"},
    {Kind::ChangeColor, "changeColor"},
    {Kind::Shuffle, "shuffle"},
    {Kind::Rocket, "rocket"},
    {Kind::Bomb, "bomb"},
    {Kind::Continue, "continue"},
    {Kind::Stock, "stock"},
    {Kind::Resume, "resume"},
}};

bool HasPos(Kind kind) {
  return kind == Kind::Pop || kind == Kind::ChangeColor || kind == Kind::Shuffle || kind == Kind::Rocket ||
         kind == Kind::Bomb;
}

std::string HexWord(std::uint64_t value) { return fmt::format("{:016x}", value); }

Json StateJson(const Platform::SeededRandom::State& state) {
  Json list = Json::array();
  for (std::uint64_t word : state) list.push_back(HexWord(word));
  return list;
}

// Keys are the powerup numbers, as the player record writes its maps.
template <typename V>
Json PowerupMap(const std::map<PowerupType, V>& map) {
  Json out = Json::object();
  for (const auto& [type, value] : map) out[std::to_string(static_cast<int>(type))] = value;
  return out;
}

[[noreturn]] void Refuse(std::string_view field, std::string_view expected, const Json& found) {
  throw ReplayError(fmt::format("{}: expected {}, found {}", field, expected, Platform::Json::Found(found)));
}

[[noreturn]] void Missing(std::string_view field, std::string_view expected) {
  throw ReplayError(fmt::format("{}: expected {}, but it is missing", field, expected));
}

const Json& Member(const Json& object, const char* key, const std::string& where, std::string_view expected) {
  const auto it = object.find(key);
  if (it == object.end())
    Missing(where.empty() ? fmt::format("\"{}\"", key) : fmt::format("{}: \"{}\"", where, key), expected);
  return *it;
}

std::string Field(const std::string& where, const char* key) {
  return where.empty() ? fmt::format("\"{}\"", key) : fmt::format("{}: \"{}\"", where, key);
}

int IntIn(const Json& object, const char* key, int min, int max, const std::string& where,
          std::string_view expected) {
  const Json& value = Member(object, key, where, expected);
  const auto number = Platform::Json::WholeNumber(value, min, max);
  if (!number) Refuse(Field(where, key), expected, value);
  return *number;
}

const std::string& Text(const Json& object, const char* key, std::string_view expected) {
  const Json& value = Member(object, key, "", expected);
  if (!value.is_string()) Refuse(Field("", key), expected, value);
  return value.get_ref<const std::string&>();
}

bool Flag(const Json& value, const std::string& field) {
  if (!value.is_boolean()) Refuse(field, "true or false", value);
  return value.get<bool>();
}

Platform::SeededRandom::State ReadState(const Json& value, const std::string& field) {
  constexpr std::string_view expected = "four 16-digit hex words, not all zero";
  if (!value.is_array() || value.size() != 4) Refuse(field, expected, value);
  Platform::SeededRandom::State state{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& word = value[i];
    if (!word.is_string() || word.get_ref<const std::string&>().size() != 16) Refuse(field, expected, value);
    const std::string& text = word.get_ref<const std::string&>();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), state[i], 16);
    if (error != std::errc() || end != text.data() + text.size()) Refuse(field, expected, value);
  }
  if (state == Platform::SeededRandom::State{}) Refuse(field, expected, value);
  return state;
}

PowerupType ReadPowerup(const std::string& key, const std::string& field) {
  for (PowerupType type : kPowerups)
    if (key == std::to_string(static_cast<int>(type))) return type;
  throw ReplayError(fmt::format("{}: expected powerup numbers 1 to 4 as keys, found \"{}\"", field, key));
}

template <typename V, typename Read>
std::map<PowerupType, V> ReadPowerupMap(const Json& root, const char* key, std::string_view expected,
                                        Read read) {
  const Json& value = Member(root, key, "", expected);
  if (!value.is_object()) Refuse(Field("", key), expected, value);
  std::map<PowerupType, V> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string field = fmt::format("\"{}\": \"{}\"", key, it.key());
    out[ReadPowerup(it.key(), Field("", key))] = read(it.value(), field);
  }
  return out;
}

ReplayInput ReadInput(const Json& entry, const std::string& where) {
  if (!entry.is_object()) Refuse(where, "an object with a \"kind\"", entry);
  const std::string kinds = Platform::Json::Choices(kKindNames);
  const Json& kindValue = Member(entry, "kind", where, kinds);
  const auto kind = kindValue.is_string()
                        ? Platform::Json::ValueOf(kindValue.get_ref<const std::string&>(), kKindNames)
                        : std::nullopt;
  if (!kind) Refuse(Field(where, "kind"), kinds, kindValue);
  ReplayInput input;
  input.kind = *kind;
  input.turn = IntIn(entry, "turn", 0, SaveGameFormat::kMaxCount, where, "a turn from 0");
  if (HasPos(input.kind)) {
    input.pos.col = IntIn(entry, "col", 0, MainGameData::kBoardWidth - 1, where, "a column from 0 to 9");
    input.pos.row = IntIn(entry, "row", 0, MainGameData::kBoardHeight - 1, where, "a row from 0 to 9");
  }
  if (input.kind == Kind::ChangeColor)
    input.newTypeId = IntIn(entry, "newTypeId", 0, kColorCount - 1, where, "a colour from 0 to 4");
  if (input.kind == Kind::Stock) {
    input.powerup = static_cast<PowerupType>(IntIn(entry, "powerup", 1, 4, where, "a powerup from 1 to 4"));
    input.quantity = IntIn(entry, "quantity", 0, SaveGameFormat::kMaxCount, where, "a quantity from 0");
  }
  if (input.kind == Kind::Resume)
    input.random = ReadState(Member(entry, "random", where, "the stream's state"), Field(where, "random"));
  return input;
}

Json InputJson(const ReplayInput& input) {
  Json entry = Json::object();
  entry["kind"] = std::string(KindName(input.kind));
  entry["turn"] = input.turn;
  if (HasPos(input.kind)) {
    entry["col"] = input.pos.col;
    entry["row"] = input.pos.row;
  }
  if (input.kind == Kind::ChangeColor) entry["newTypeId"] = input.newTypeId;
  if (input.kind == Kind::Stock) {
    entry["powerup"] = static_cast<int>(input.powerup);
    entry["quantity"] = input.quantity;
  }
  if (input.kind == Kind::Resume) entry["random"] = StateJson(input.random);
  return entry;
}

}  // namespace

PowerupType UsedPowerup(ReplayInput::Kind kind) {
  switch (kind) {
    case Kind::ChangeColor:
      return PowerupType::ChangeColor;
    case Kind::Shuffle:
      return PowerupType::Shuffle;
    case Kind::Rocket:
      return PowerupType::Rocket;
    case Kind::Bomb:
      return PowerupType::Bomb;
    default:
      return PowerupType::None;
  }
}

std::string_view KindName(ReplayInput::Kind kind) {
  for (const auto& [k, name] : kKindNames)
    if (k == kind) return name;
  return "input";
}

namespace ReplayFormat {

std::string Serialize(const MatchReplay& replay) {
  Json root = Json::object();
  root["format"] = kVersion;
  root["start"] = replay.start;
  root["startVersion"] = replay.startVersion;
  root["random"] = StateJson(replay.random);
  root["stock"] = PowerupMap(replay.stock);
  root["unlocked"] = PowerupMap(replay.unlocked);
  root["unlockedRandomGift"] = replay.unlockedRandomGift;
  root["levels"] = replay.levels;
  if (replay.dailyDay != 0) root["dailyDay"] = replay.dailyDay;
  Json inputs = Json::array();
  for (const ReplayInput& input : replay.inputs) inputs.push_back(InputJson(input));
  root["inputs"] = std::move(inputs);
  root["end"] = replay.end;
  return Platform::Json::Dump(root);
}

MatchReplay Parse(std::string_view text) {
  if (text.size() > kMaxBytes)
    throw ReplayError(fmt::format("expected at most {} bytes, found {}", kMaxBytes, text.size()));
  Json root;
  try {
    root = Platform::Json::Parse(text);
  } catch (const Platform::Json::JsonError& error) {
    throw ReplayError(fmt::format("not a whole replay (it is not JSON: {})", error.what()));
  }
  if (!root.is_object()) Refuse("(top level)", "a replay object", root);
  // The format first: a newer file is refused for what it is, whatever else it holds.
  const Json& format = Member(root, "format", "", "a replay format number");
  const auto version = Platform::Json::WholeNumber(format, 1);
  if (!version) Refuse("\"format\"", "a replay format number from 1", format);
  if (*version > kVersion)
    throw ReplayError(fmt::format(
        "made by a newer Tessel (replay format {}); this one plays format {} and older", *version, kVersion));

  MatchReplay replay;
  replay.start = Text(root, "start", "the saved match it starts from");
  try {
    (void)SaveGameFormat::Deserialize(replay.start);
  } catch (const SaveGameError& error) {
    throw ReplayError(fmt::format("\"start\": not a saved match ({})", error.what()));
  }
  replay.startVersion = IntIn(root, "startVersion", 0, SaveGameFormat::kMaxCount, "", "a Version from 0");
  replay.random = ReadState(Member(root, "random", "", "the stream's state"), "\"random\"");
  replay.stock = ReadPowerupMap<int>(
      root, "stock", "an object of powerup stock", [](const Json& v, const std::string& field) {
        const auto n = Platform::Json::WholeNumber(v, 0, SaveGameFormat::kMaxCount);
        if (!n) Refuse(field, "a quantity from 0", v);
        return *n;
      });
  replay.unlocked = ReadPowerupMap<bool>(root, "unlocked", "an object of unlock flags", Flag);
  replay.unlockedRandomGift =
      Flag(Member(root, "unlockedRandomGift", "", "true or false"), "\"unlockedRandomGift\"");
  replay.levels = Text(root, "levels", "the stage tuning as JSON text");
  try {
    (void)LevelConfig::Parse(replay.levels, "replay");
  } catch (const std::exception& error) {
    throw ReplayError(fmt::format("\"levels\": not a stage tuning ({})", error.what()));
  }
  // Past any date a clock can name (year 9999).
  constexpr int kLastDay = 2932896;
  if (root.contains("dailyDay"))
    replay.dailyDay = IntIn(root, "dailyDay", 1, kLastDay, "", "a day from 1 (since 1970-01-01)");
  const Json& inputs = Member(root, "inputs", "", "an array of inputs");
  if (!inputs.is_array()) Refuse("\"inputs\"", "an array of inputs", inputs);
  if (inputs.size() > kMaxInputs)
    throw ReplayError(fmt::format("\"inputs\": expected at most {}, found {}", kMaxInputs, inputs.size()));
  replay.inputs.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    replay.inputs.push_back(ReadInput(inputs[i], fmt::format("\"inputs\": entry {}", i)));
  replay.end = Text(root, "end", "the saved match's hash");
  if (replay.end.size() != 16 || replay.end.find_first_not_of("0123456789abcdef") != std::string::npos)
    Refuse("\"end\"", "16 hex digits", root["end"]);
  return replay;
}

std::string Hash(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return HexWord(hash);
}

std::string FileBeside(std::string_view savedFile) {
  constexpr std::string_view kSavedSuffix = ".data";
  if (savedFile.ends_with(kSavedSuffix)) savedFile.remove_suffix(kSavedSuffix.size());
  return std::string(savedFile) + ".replay";
}

}  // namespace ReplayFormat

void ReplayRecorder::StartAtSave() {
  _startPending = true;
  _turn.clear();
}

void ReplayRecorder::Begin(std::string_view saved, int version, const Platform::SeededRandom::State& random,
                           const LevelConfig& levels, const UserData& player, const Wallet& wallet) {
  MatchReplay replay;
  replay.start = std::string(saved);
  replay.startVersion = version;
  replay.random = random;
  for (PowerupType type : kPowerups) {
    replay.stock[type] = wallet.Stock(type);
    const auto unlocked = player.powerupUnlocked.find(type);
    replay.unlocked[type] = unlocked != player.powerupUnlocked.end() && unlocked->second;
  }
  replay.unlockedRandomGift = player.unlockedRandomGift;
  replay.levels = levels.ToJsonText();
  replay.dailyDay = _dailyDay;
  replay.end = ReplayFormat::Hash(saved);
  _stock = replay.stock;
  _replay = std::move(replay);
  _startPending = false;
  _turn.clear();
}

void ReplayRecorder::Restored(std::string_view saved, const std::optional<std::string>& replayText,
                              const Platform::SeededRandom::State& random, const LevelConfig& levels,
                              const UserData& player, const Wallet& wallet, int version) {
  std::optional<MatchReplay> kept;
  if (replayText) {
    try {
      MatchReplay replay = ReplayFormat::Parse(*replayText);
      if (replay.end == ReplayFormat::Hash(saved) && replay.dailyDay == _dailyDay)
        kept = std::move(replay);
      else
        Platform::Log::Warning("The match's replay ends elsewhere than its saved file; it starts again here");
    } catch (const ReplayError& error) {
      Platform::Log::Warning("The match's replay is unusable ({}); it starts again here", error.what());
    }
  }
  if (kept) {
    _replay = std::move(kept);
    _stock = _replay->stock;
    for (const ReplayInput& input : _replay->inputs) {
      if (input.kind == Kind::Stock) _stock[input.powerup] = input.quantity;
      if (const PowerupType used = UsedPowerup(input.kind); used != PowerupType::None) --_stock[used];
    }
    _startPending = false;
    _turn.clear();
  } else {
    Begin(saved, version, random, levels, player, wallet);
  }
  ReplayInput resume;
  resume.kind = Kind::Resume;
  resume.turn = version;
  resume.random = random;
  _replay->inputs.push_back(resume);
}

void ReplayRecorder::Add(ReplayInput input, const Wallet& wallet) {
  // Inputs before a start belong to no replay; the start is taken after them.
  if (_startPending || !_replay) return;
  for (PowerupType type : kPowerups) {
    const int live = wallet.Stock(type);
    if (_stock[type] == live) continue;
    ReplayInput stock;
    stock.kind = Kind::Stock;
    stock.turn = input.turn;
    stock.powerup = type;
    stock.quantity = live;
    _turn.push_back(stock);
    _stock[type] = live;
  }
  if (const PowerupType used = UsedPowerup(input.kind); used != PowerupType::None) --_stock[used];
  _turn.push_back(input);
}

std::optional<std::string> ReplayRecorder::Saved(std::string_view saved, int versionAfter,
                                                 const Platform::SeededRandom* random,
                                                 const LevelConfig& levels, const UserData& player,
                                                 const Wallet& wallet) {
  if (!random) {
    Drop();
    return std::nullopt;
  }
  if (_startPending || !_replay || _replay->inputs.size() + _turn.size() > ReplayFormat::kMaxInputs) {
    Begin(saved, versionAfter, random->GetState(), levels, player, wallet);
  } else {
    _replay->inputs.insert(_replay->inputs.end(), _turn.begin(), _turn.end());
    _turn.clear();
    _replay->end = ReplayFormat::Hash(saved);
  }
  return ReplayFormat::Serialize(*_replay);
}

void ReplayRecorder::Drop() {
  _replay.reset();
  _startPending = false;
  _turn.clear();
  _stock.clear();
}

namespace ReplayPlayback {

void Begin(GameCore::GameHub<MainGameData>& hub, const MatchReplay& replay, Platform::SeededRandom& random) {
  auto data = SaveGameFormat::Deserialize(replay.start);
  data->SetVersion(replay.startVersion);
  hub.ReplaceGameData(std::move(data));
  random.SetState(replay.random);
}

bool Apply(GameCore::GameHub<MainGameData>& hub, const ReplayInput& input, Wallet& wallet,
           Platform::SeededRandom& random, std::string_view lastSaved) {
  MainGameData& data = *hub.GameData();
  if (input.kind == Kind::Stock) {
    wallet.SetStock(input.powerup, input.quantity);
    return true;
  }
  if (input.kind == Kind::Resume) {
    // As the game restores it: the saved file, the stream as it then stood, and the redraw.
    hub.ReplaceGameData(SaveGameFormat::Deserialize(lastSaved));
    random.SetState(input.random);
    if (hub.GameData()->Version() != input.turn) return false;
    hub.Process(std::make_shared<RemapDataAction>());
    return true;
  }
  if (data.Version() != input.turn) return false;
  GameCore::RequestPtr request;
  switch (input.kind) {
    case Kind::Pop:
      // With single taps and no selection left over, one tap removes the group at the cell, as the
      // player's tap (or second tap) did.
      data.selectingTiles.clear();
      request = std::make_shared<TapOnTileAction>(input.pos);
      break;
    case Kind::ChangeColor:
      request = std::make_shared<ChangeColorPowerupCommand>(input.pos, input.newTypeId);
      break;
    case Kind::Shuffle:
      request = std::make_shared<ShuffleBoardPowerupCommand>(input.pos);
      break;
    case Kind::Rocket:
      request = std::make_shared<RocketPowerupCommand>(input.pos);
      break;
    case Kind::Bomb:
      request = std::make_shared<BombPowerupCommand>(input.pos);
      break;
    case Kind::Continue:
      if (data.GameState() != GameCore::GameState::Ended) return false;
      data.score = data.lastScore;
      request = std::make_shared<NewStateCommand>(false);
      break;
    case Kind::Stock:
    case Kind::Resume:
      return true;
  }
  // Every input the rules recorded changed the match.
  return hub.Process(std::move(request)).isValid && hub.GameData()->Version() == input.turn + 1;
}

}  // namespace ReplayPlayback

}  // namespace Tessel
