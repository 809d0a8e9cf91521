#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/ReplayCommand.h"
#include "core/SignalHub.h"
#include "hub/GameHub.h"
#include "persistence/DataSystem.h"
#include "persistence/FileStore.h"
#include "persistence/IDataSerializer.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/json/Json.h"
#include "platform/random/Random.h"
#include "rules/BoardGroups.h"
#include "rules/GameExecutors.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "support/Records.h"
#include "support/TempDir.h"

namespace {

using namespace Tessel;
using TestSupport::TempDir;

// Low targets and early unlocks, so that a short match passes stages, unlock boards and gifts.
LevelConfig Levels() {
  LevelConfig config;
  config.targetPoints = {300, 600, 90000};
  config.repeatedTargetPoints = 90000;
  config.maxTargetPoints = 90000;
  config.stageUnlockChangeColor = 1;
  config.stageUnlockShuffle = 1;
  config.stageUnlockRocket = 2;
  config.stageUnlockBomb = 2;
  config.levelRewardConfigs = {{2, 30, 1, 0}};
  config.repeatedLevelReward = 5;
  config.randomRewardConfig = {1, 0.5f, 3, {10, 20}, 60};
  return config;
}

// One launch of the game's rules over the data folder: its records, stream, files and replay.
struct Launch {
  Launch(const TempDir& dir, std::uint64_t seed)
      : system(TestSupport::LoadedRecords(dir.Path())), random(seed) {
    RuleContext context;
    context.levels = std::make_shared<const LevelConfig>(Levels());
    context.records = system;
    context.wallet = wallet = std::make_shared<Wallet>(*system->Get<UserData>());
    context.random = &random;
    context.store = std::make_shared<FolderFileStore>(dir.Path(), Platform::BackgroundWriter::Shared());
    context.replay = replay;
    RegisterRuleExecutors(hub, std::move(context));
    hub.SetTurnScope([] {
      return std::make_shared<Platform::BackgroundWriter::Group>(Platform::BackgroundWriter::Shared());
    });
    auto settings = std::make_shared<SerializerSettings>();
    hub.EnqueueEndTurn(std::make_shared<CheckShowRandomGiftAction>());
    hub.EnqueueEndTurn(std::make_shared<CheckHighScoreAction>());
    hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, SaveGameFormat::kFileName, false));
  }
  ~Launch() {
    Platform::BackgroundWriter::Shared().Flush();
    GameCore::SignalHub::ClearAll();
  }

  MainGameData& Data() { return *hub.GameData(); }
  bool Restore() {
    if (!hub.Process(std::make_shared<LoadGameAction>(nullptr, SaveGameFormat::kFileName)).isValid)
      return false;
    hub.Process(std::make_shared<RemapDataAction>());
    return true;
  }
  bool Do(GameCore::RequestPtr request) { return hub.Process(std::move(request)).isValid; }
  // The first group it finds; two-tap players tap it twice.
  void Pop() {
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 10; ++r)
        if (BoardGroups::GroupAt(Data(), TilePos(c, r)).size() >= 2) {
          Do(std::make_shared<TapOnTileAction>(TilePos(c, r)));
          if (!system->Get<UserData>()->isSingleTap) Do(std::make_shared<TapOnTileAction>(TilePos(c, r)));
          return;
        }
  }
  std::optional<TilePos> AnyTile() {
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 10; ++r)
        if (Data().tiles[c][r]) return TilePos(c, r);
    return std::nullopt;
  }

  std::shared_ptr<DataSystem> system;
  std::shared_ptr<Wallet> wallet;
  Platform::SeededRandom random;
  std::shared_ptr<ReplayRecorder> replay = std::make_shared<ReplayRecorder>();
  GameCore::GameHub<MainGameData> hub;
};

class ReplayPlaybackTest : public ::testing::Test {
 protected:
  std::string Saved() { return TestSupport::ReadFile(dir / SaveGameFormat::kFileName); }
  MatchReplay Replay() { return ReplayFormat::Parse(TestSupport::ReadFile(dir / ReplayFormat::kFileName)); }

  TempDir dir;
};

TEST_F(ReplayPlaybackTest, AMatchWithEveryKindOfInputAndTwoRestoresPlaysBackToItsSavedFile) {
  {
    Launch first(dir, 11);
    first.system->Get<UserData>()->isSingleTap = false;
    first.wallet->SetStock(PowerupType::Shuffle, 0);
    ASSERT_TRUE(first.Do(std::make_shared<NewGameAction>()));
    for (int i = 0; i < 12 && first.Data().stage == 0; ++i) first.Pop();
    // Bought between turns: without it the match had no shuffle to use.
    first.wallet->Earn({0, {{PowerupType::Shuffle, 1}}});
    ASSERT_TRUE(first.Do(std::make_shared<ShuffleBoardPowerupCommand>(*first.AnyTile())));
    ASSERT_TRUE(first.Do(std::make_shared<ChangeColorPowerupCommand>(*first.AnyTile(), 3)));
    first.Pop();
  }
  {
    Launch second(dir, 99);
    ASSERT_TRUE(second.Restore());
    second.system->Get<UserData>()->isSingleTap = true;
    for (int i = 0; i < 30 && second.Data().stage < 2; ++i) second.Pop();
    ASSERT_TRUE(second.Do(std::make_shared<RocketPowerupCommand>(*second.AnyTile())));
    ASSERT_TRUE(second.Do(std::make_shared<BombPowerupCommand>(*second.AnyTile())));
  }
  {
    Launch third(dir, 7);
    ASSERT_TRUE(third.Restore());
    for (int i = 0; i < 60 && third.Data().GameState() == GameCore::GameState::Playing; ++i) third.Pop();
    if (third.Data().GameState() == GameCore::GameState::Ended) {
      third.Data().score = third.Data().lastScore;
      ASSERT_TRUE(third.Do(std::make_shared<NewStateCommand>(false)));
      third.Pop();
    }
  }
  const std::string saved = Saved();
  const MatchReplay replay = Replay();
  std::map<ReplayInput::Kind, int> kinds;
  for (const ReplayInput& input : replay.inputs) ++kinds[input.kind];
  EXPECT_EQ(kinds[ReplayInput::Kind::Resume], 2);
  for (auto kind : {ReplayInput::Kind::Stock, ReplayInput::Kind::Shuffle, ReplayInput::Kind::ChangeColor,
                    ReplayInput::Kind::Rocket, ReplayInput::Kind::Bomb, ReplayInput::Kind::Continue})
    EXPECT_GE(kinds[kind], 1) << static_cast<int>(kind);
  // Through the unlock and random-gift stages, both of which draw on the stream.
  EXPECT_EQ(Platform::Json::Parse(saved)["stage"].get<int>(), 2);

  const ReplayOutcome outcome = PlayReplay(replay);
  EXPECT_FALSE(outcome.broken) << *outcome.broken;
  EXPECT_TRUE(outcome.matches);
  EXPECT_EQ(outcome.saved, saved);
}

TEST_F(ReplayPlaybackTest, AnInputThatNoLongerFitsTheMatchIsReportedAsNotFollowing) {
  {
    Launch launch(dir, 3);
    launch.system->Get<UserData>()->isSingleTap = true;
    ASSERT_TRUE(launch.Do(std::make_shared<NewGameAction>()));
    for (int i = 0; i < 5; ++i) launch.Pop();
  }
  MatchReplay replay = Replay();
  ASSERT_EQ(replay.inputs.size(), 5u);
  // The same cell tapped at a later turn than the match is at.
  replay.inputs[2].turn += 1;
  const ReplayOutcome outcome = PlayReplay(replay);
  ASSERT_TRUE(outcome.broken);
  EXPECT_NE(outcome.broken->find("input 2 (pop at turn"), std::string::npos) << *outcome.broken;
  EXPECT_FALSE(outcome.matches);
}

// If the pair on disk disagrees (a replay from another save), the replay is never continued: it
// starts again from the restored match, and still plays back to its file.
TEST_F(ReplayPlaybackTest, AReplayThatEndsElsewhereThanTheSavedMatchStartsAgainFromTheRestore) {
  std::string stale;
  {
    Launch launch(dir, 5);
    launch.system->Get<UserData>()->isSingleTap = true;
    ASSERT_TRUE(launch.Do(std::make_shared<NewGameAction>()));
    launch.Pop();
    Platform::BackgroundWriter::Shared().Flush();
    stale = TestSupport::ReadFile(dir / ReplayFormat::kFileName);
    launch.Pop();
    launch.Pop();
  }
  TestSupport::WriteFile(dir / ReplayFormat::kFileName, stale);
  const std::string restored = Saved();
  {
    Launch launch(dir, 8);
    ASSERT_TRUE(launch.Restore());
    launch.Pop();
  }
  const MatchReplay replay = Replay();
  EXPECT_EQ(replay.start, restored);
  ASSERT_FALSE(replay.inputs.empty());
  EXPECT_EQ(replay.inputs.front().kind, ReplayInput::Kind::Resume);
  EXPECT_TRUE(PlayReplay(replay).matches);
}

}  // namespace
