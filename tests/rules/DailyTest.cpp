#include "RulesFixture.h"
#include "core/SignalBinding.h"
#include "persistence/DailyRecord.h"
#include "rules/DailyBoard.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"

namespace RulesTest {
namespace {

constexpr std::int64_t kJan5 = 20823;  // 2027-01-05

// A daily hub beside the fixture's normal one, on the same records and folder.
class DailyTest : public RulesFixture {
 protected:
  struct DailyHub {
    Platform::SeededRandom random;
    GameCore::GameHub<MainGameData> hub;
    std::vector<Recorded> events;
    std::shared_ptr<ReplayRecorder> replay = std::make_shared<ReplayRecorder>();
    explicit DailyHub(std::int64_t day) : random(DailyBoard::Seed(day)) {}
  };

  std::unique_ptr<DailyHub> Daily(std::int64_t day) {
    auto daily = std::make_unique<DailyHub>(day);
    RuleContext context = Context();
    context.random = &daily->random;
    context.dailyDay = day;
    context.replay = daily->replay;
    daily->replay->PlaysDaily(day);
    RegisterRuleExecutors(daily->hub, std::move(context));
    daily->hub.Register(std::make_shared<Recorder<DailyEndEvent>>(&daily->events));
    daily->hub.Register(std::make_shared<Recorder<EndGameEvent>>(&daily->events));
    daily->hub.Register(std::make_shared<Recorder<NewStateEvent>>(&daily->events));
    auto settings = std::make_shared<SerializerSettings>();
    daily->hub.EnqueueEndTurn(std::make_shared<SaveGameAction>(settings, DailyBoard::kFileName, true));
    return daily;
  }

  static std::string Board(std::int64_t day, DailyTest& test) {
    auto daily = test.Daily(day);
    EXPECT_TRUE(daily->hub.Process(std::make_shared<NewDailyGameAction>()).isValid);
    return SaveGameFormat::BoardText(*daily->hub.GameData());
  }

  bool Exists(const char* name) const {
    Platform::BackgroundWriter::Shared().Flush();
    return std::filesystem::exists(dir / name);
  }
};

TEST_F(DailyTest, TheDayAloneDealsTheBoard) {
  const std::string jan5 = Board(kJan5, *this);
  random.Use(std::make_shared<Platform::SeededRandom>(12345));  // the run's own seed plays no part
  EXPECT_EQ(Board(kJan5, *this), jan5);
  EXPECT_NE(Board(kJan5 + 1, *this), jan5);
  EXPECT_NE(Board(kJan5 - 1, *this), jan5);
  EXPECT_EQ(system->Get<DailyRecord>()->playingDay, kJan5 - 1);
}

TEST_F(DailyTest, OneStageWithItsBonusThenTheRecordAndNothingElse) {
  User().matchRecords = {{3, 700, true}};
  User().highscore = 100;
  auto daily = Daily(kJan5);
  ASSERT_TRUE(daily->hub.Process(std::make_shared<NewDailyGameAction>()).isValid);
  EXPECT_TRUE(Exists(DailyBoard::kFileName));
  // Its replay is its own too, and says what it plays.
  ASSERT_TRUE(Exists(DailyBoard::kReplayFileName));
  EXPECT_FALSE(Exists(ReplayFormat::kFileName));
  EXPECT_EQ(ReplayFormat::Parse(TestSupport::ReadFile(dir / DailyBoard::kReplayFileName)).dailyDay, kJan5);
  EXPECT_EQ(ReplayFormat::FileBeside(DailyBoard::kFileName), DailyBoard::kReplayFileName);
  int newStages = 0;
  auto onNewStage = GameCore::SignalHandler<NewStageSignal>([&](const NewStageSignal&) { ++newStages; });
  GameCore::SignalHub::Bind(onNewStage, true);

  // Two tiles left: the target is far off, but a daily ends after its one stage all the same.
  MainGameData& data = *daily->hub.GameData();
  BoardSetup::Fill(data, BoardSetup::FromPicture({"12"}));
  data.score = 60;
  ASSERT_TRUE(daily->hub.Process(std::make_shared<CalculateBonusScoreCommand>()).isValid);

  EXPECT_EQ(data.score, 60 + 1920);
  EXPECT_EQ(data.GameState(), GameCore::GameState::Ended);
  ASSERT_EQ(daily->events.size(), 1u) << daily->events[0].name;
  const auto& end = dynamic_cast<const DailyEndEvent&>(*daily->events[0].event);
  EXPECT_EQ(end.day, kJan5);
  EXPECT_EQ(end.score, 1980);
  EXPECT_EQ(end.tilesLeft, 2);
  EXPECT_EQ(newStages, 0) << "no new stage, so no stage interstitial";

  const DailyRecord& record = *system->Get<DailyRecord>();
  EXPECT_EQ(record.BestOf(kJan5), 1980);
  EXPECT_EQ(record.streak, 1);
  EXPECT_EQ(record.playingDay, 0);
  EXPECT_FALSE(Exists(DailyBoard::kFileName)) << "a finished daily is not resumed";
  EXPECT_FALSE(Exists("SaveGame.data"));
  EXPECT_EQ(User().highscore, 100);
  ASSERT_EQ(User().matchRecords.size(), 1u);
  EXPECT_EQ(User().matchRecords[0].score, 700);
  EXPECT_TRUE(User().matchRecords[0].isPlaying);
  GameCore::SignalHub::Unbind(onNewStage);
}

TEST_F(DailyTest, NoPowerupsInADailyAndNoDailyInANormalHub) {
  auto wallet = Context().wallet;
  for (PowerupType type :
       {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb})
    wallet->SetStock(type, 3);
  auto daily = Daily(kJan5);
  ASSERT_TRUE(daily->hub.Process(std::make_shared<NewDailyGameAction>()).isValid);
  const std::string before = SaveGameFormat::BoardText(*daily->hub.GameData());
  auto& hub = daily->hub;
  EXPECT_FALSE(hub.Process(std::make_shared<ChangeColorPowerupCommand>(TilePos(0, 0), 1)).isValid);
  EXPECT_FALSE(hub.Process(std::make_shared<ShuffleBoardPowerupCommand>(TilePos(0, 0))).isValid);
  EXPECT_FALSE(hub.Process(std::make_shared<RocketPowerupCommand>(TilePos(0, 0))).isValid);
  EXPECT_FALSE(hub.Process(std::make_shared<BombPowerupCommand>(TilePos(0, 0))).isValid);
  EXPECT_EQ(SaveGameFormat::BoardText(*hub.GameData()), before);
  for (PowerupType type :
       {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb})
    EXPECT_EQ(wallet->Stock(type), 3);

  EXPECT_FALSE(this->hub.Process(std::make_shared<NewDailyGameAction>()).isValid);
}

TEST(DailyDateTest, ParsesRealDaysOnly) {
  EXPECT_EQ(DailyBoard::ParseDate("2027-01-05"), kJan5);
  EXPECT_EQ(DailyBoard::ParseDate("1970-01-02"), 1);
  EXPECT_EQ(DailyBoard::ParseDate("2028-02-29"), kJan5 + 420);
  for (const char* bad :
       {"", "2027-1-05", "2027-01-5", "2027/01/05", "2027-13-01", "2027-02-29", "2027-00-10", "2027-01-00",
        "1970-01-01", "+027-01-05", "2027-01-05 ", "20270105xx", "abcd-ef-gh"})
    EXPECT_FALSE(DailyBoard::ParseDate(bad)) << bad;
  for (std::int64_t day : {std::int64_t{1}, kJan5, kJan5 + 420})
    EXPECT_EQ(DailyBoard::ParseDate(DailyBoard::DateText(day)), day);
  EXPECT_EQ(DailyBoard::DateText(kJan5), "2027-01-05");
}

}  // namespace
}  // namespace RulesTest
