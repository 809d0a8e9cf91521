#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "persistence/UserData.h"
#include "platform/json/Json.h"
#include "rules/BoardSetup.h"
#include "rules/LevelConfig.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "rules/Wallet.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel;
using Json = Platform::Json::Value;

ReplayInput Input(ReplayInput::Kind kind, int turn, TilePos pos = {}) {
  ReplayInput input;
  input.kind = kind;
  input.turn = turn;
  input.pos = pos;
  return input;
}

std::string StartText() {
  MainGameData data;
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < 10; ++c)
    for (int r = 0; r < 10; ++r) grid[c][r] = (c + r) % 5;
  BoardSetup::Fill(data, grid);
  for (int t = 0; t < 5; ++t) data.sprIndice[t] = t;
  data.SetGameState(GameCore::GameState::Playing);
  return SaveGameFormat::Serialize(data);
}

MatchReplay Sample() {
  MatchReplay replay;
  replay.start = StartText();
  replay.startVersion = 1;
  replay.random = {1, 0xffffffffffffffffull, 3, 4};
  replay.stock = {{PowerupType::ChangeColor, 3},
                  {PowerupType::Shuffle, 0},
                  {PowerupType::Rocket, 2},
                  {PowerupType::Bomb, 1}};
  replay.unlocked = {{PowerupType::ChangeColor, true},
                     {PowerupType::Shuffle, false},
                     {PowerupType::Rocket, false},
                     {PowerupType::Bomb, false}};
  replay.unlockedRandomGift = true;
  replay.levels =
      LevelConfig::Load(TestSupport::SourceDir() / "assets" / LevelConfig::kAssetPath).ToJsonText();
  ReplayInput colour = Input(ReplayInput::Kind::ChangeColor, 2, TilePos(0, 9));
  colour.newTypeId = 4;
  ReplayInput stock = Input(ReplayInput::Kind::Stock, 3);
  stock.powerup = PowerupType::Bomb;
  stock.quantity = 5;
  ReplayInput resume = Input(ReplayInput::Kind::Resume, 3);
  resume.random = {9, 8, 7, 6};
  replay.inputs = {
      Input(ReplayInput::Kind::Pop, 1, TilePos(2, 3)),  colour, stock,
      Input(ReplayInput::Kind::Bomb, 3, TilePos(9, 0)), resume, Input(ReplayInput::Kind::Continue, 4)};
  replay.dailyDay = 20823;
  replay.end = ReplayFormat::Hash("the saved match");
  return replay;
}

TEST(ReplayFormatTest, AReplayReadsBackAsWritten) {
  MatchReplay replay = Sample();
  EXPECT_EQ(ReplayFormat::Parse(ReplayFormat::Serialize(replay)), replay);
  replay.dailyDay = 0;  // a normal match
  EXPECT_EQ(ReplayFormat::Parse(ReplayFormat::Serialize(replay)), replay);
}

// Each case damages one part of a good file; every one is refused with a message naming it.
TEST(ReplayFormatTest, ADamagedOrNewerFileIsRefusedNamingWhatIsWrong) {
  const Json good = Platform::Json::Parse(ReplayFormat::Serialize(Sample()));
  const struct {
    const char* says;
    std::function<void(Json&)> damage;
  } cases[] = {
      {"made by a newer Tessel (replay format 2)", [](Json& j) { j["format"] = 2; }},
      {"\"format\": expected", [](Json& j) { j["format"] = 0; }},
      {"\"start\": not a saved match", [](Json& j) { j["start"] = "{\"stage\":0}"; }},
      {"\"random\": expected four",
       [](Json& j) {
         j["random"] = Json::array({"0", "0", "0", "0"});
       }},
      {"\"random\": expected four",
       [](Json& j) {
         for (auto& w : j["random"]) w = "0000000000000000";
       }},
      {"\"stock\"", [](Json& j) { j["stock"]["7"] = 1; }},
      {"\"stock\": \"1\"", [](Json& j) { j["stock"]["1"] = -1; }},
      {"\"levels\": not a stage tuning", [](Json& j) { j["levels"] = "[]"; }},
      {"\"dailyDay\": expected a day", [](Json& j) { j["dailyDay"] = 0; }},
      {"entry 0: \"col\"", [](Json& j) { j["inputs"][0]["col"] = 10; }},
      {"entry 1: \"newTypeId\"", [](Json& j) { j["inputs"][1]["newTypeId"] = 5; }},
      {"entry 2: \"powerup\"", [](Json& j) { j["inputs"][2]["powerup"] = 0; }},
      {"entry 3: \"kind\"", [](Json& j) { j["inputs"][3]["kind"] = "undo"; }},
      {"entry 4: \"random\"", [](Json& j) { j["inputs"][4].erase("random"); }},
      {"entry 5: \"turn\"", [](Json& j) { j["inputs"][5]["turn"] = -1; }},
      {"\"inputs\": expected at most 20000",
       [](Json& j) {
         for (std::size_t i = 0; i <= ReplayFormat::kMaxInputs; ++i) j["inputs"].push_back(j["inputs"][5]);
       }},
      {"\"end\": expected 16 hex digits", [](Json& j) { j["end"] = "../SaveGame.data"; }},
      {"\"end\": expected the saved match's hash, but it is missing", [](Json& j) { j.erase("end"); }},
  };
  for (const auto& c : cases) {
    Json damaged = good;
    c.damage(damaged);
    try {
      ReplayFormat::Parse(damaged.dump());
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const ReplayError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  const std::string text = ReplayFormat::Serialize(Sample());
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size() - 1})
    EXPECT_THROW(ReplayFormat::Parse(text.substr(0, cut)), ReplayError) << cut;
}

// A match that goes on past the bound keeps its latest stretch: the replay starts again from the
// save that passes it, so the file never grows past the bound.
TEST(ReplayFormatTest, AReplayPastItsBoundStartsAgainFromTheSaveThatPassesIt) {
  UserData player;
  Wallet wallet(player);
  const LevelConfig levels;
  const Platform::SeededRandom random(4);
  ReplayRecorder recorder;
  recorder.StartAtSave();
  ASSERT_TRUE(recorder.Saved("first", 1, &random, levels, player, wallet));
  for (std::size_t i = 0; i < ReplayFormat::kMaxInputs; ++i)
    recorder.Add(Input(ReplayInput::Kind::Pop, 1), wallet);
  ASSERT_TRUE(recorder.Saved("second", 2, &random, levels, player, wallet));
  EXPECT_EQ(recorder.Current()->inputs.size(), ReplayFormat::kMaxInputs);
  recorder.Add(Input(ReplayInput::Kind::Pop, 2), wallet);
  const auto text = recorder.Saved("third", 3, &random, levels, player, wallet);
  ASSERT_TRUE(text);
  EXPECT_EQ(recorder.Current()->start, "third");
  EXPECT_TRUE(recorder.Current()->inputs.empty());
  EXPECT_EQ(recorder.Current()->end, ReplayFormat::Hash("third"));
  // Without a stream that can say where it stands there is no replay to keep.
  EXPECT_FALSE(recorder.Saved("fourth", 4, nullptr, levels, player, wallet));
  EXPECT_FALSE(recorder.Current());
}

}  // namespace
