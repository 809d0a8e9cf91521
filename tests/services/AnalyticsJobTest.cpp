#include "platform/fs/DataFolder.h"
#include "services/AnalyticsJob.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/Frame.h"
#include "core/Runner.h"
#include "core/SignalHub.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/app/OutsideServices.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/Json.h"
#include "rules/GameSignals.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/PresentationSignals.h"

namespace ServicesTest {
namespace {

using namespace Tessel;
using GameCore::SignalHub;
using Platform::OutsideServices;

class AnalyticsJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::DataFolder::Set(dir.Path());
    OutsideServices::Initialize(Platform::ServiceSettings{}, [](std::function<void()> work) { work(); });
    GameCore::Runner::InitRunner();
    job.Run();
    EXPECT_EQ(job.State(), GameCore::JobState::Finish);
  }
  void TearDown() override { OutsideServices::Shutdown(); }

  static void Step() { GameCore::Frame::Step(1.f / 60); }

  // The events in the service's file: name -> the params of each time it was logged.
  std::map<std::string, std::vector<std::string>> Logged() const {
    // Grouping by name keeps the order of events with the same name but loses the order between
    // different names.
    std::map<std::string, std::vector<std::string>> events;
    std::istringstream lines(
        TestSupport::ReadFile(dir / "Analytics" / Platform::AnalyticsService::kEventFile));
    for (std::string line; std::getline(lines, line);) {
      const auto event = Platform::Json::Parse(line);
      events[event.at("name").get<std::string>()].push_back(event.at("params").dump());
    }
    return events;
  }

  TestSupport::TempDir dir;
  AnalyticsJob job;
};

TEST_F(AnalyticsJobTest, EachSignalLogsItsEventOnceIntoTheServicesFile) {
  SignalHub::Fire(NewStageSignal(7));
  SignalHub::Fire(SpinCompletedSignal{});
  SignalHub::Fire(GiftOpenSignal{});
  SignalHub::Fire(ChestOpenSignal{});
  SignalHub::Fire(ChangeColorSignal{});
  SignalHub::Fire(ShuffleSignal{});
  SignalHub::Fire(RocketSignal{});
  SignalHub::Fire(BombSignal{});
  SignalHub::Fire(LevelUpRewardAdSignal{});
  SignalHub::Fire(ShopIAPRewardAdSignal{});
  SignalHub::Fire(UpdateThemeSignal{});
  // No event for these.
  SignalHub::Fire(DestroyTileSignal{});
  SignalHub::Fire(StageClearSignal(6));
  EXPECT_FALSE(std::filesystem::exists(dir / "Analytics" / Platform::AnalyticsService::kEventFile))
      << "events wait for the dispatch";
  Step();
  const std::vector<std::string> none{"{}"};
  // Compares the whole map, so an event logged twice, or one for either of the last two signals,
  // fails too.
  EXPECT_EQ(Logged(), (std::map<std::string, std::vector<std::string>>{
                          {"new_stage", {R"({"stage":7})"}},
                          {"spin", none},
                          {"open_gift", none},
                          {"open_chest", none},
                          {"item_change_color", none},
                          {"item_shuffle", none},
                          {"item_rocket", none},
                          {"item_bomb", none},
                          {"ad_rewarded_level_up", none},
                          {"ad_rewarded_shop_iap", none},
                          {"select_theme", none},
                      }));
}

// Equal signals within a frame must not be merged: three chests are three events, and the two
// stages keep their order.
TEST_F(AnalyticsJobTest, EverySignalOfABurstLogsItsOwnEvent) {
  for (int i = 0; i < 3; ++i) SignalHub::Fire(ChestOpenSignal{});
  SignalHub::Fire(NewStageSignal(1));
  SignalHub::Fire(NewStageSignal(2));
  Step();
  // Nothing new was fired before this frame, so a signal left in the queue would add a line here.
  Step();
  const auto logged = Logged();
  EXPECT_EQ(logged.at("open_chest").size(), 3u);
  EXPECT_EQ(logged.at("new_stage"), (std::vector<std::string>{R"({"stage":1})", R"({"stage":2})"}));
}

// After the services have shut down an event is dropped with a warning; a throw would leave the
// signals queued, to fail again every frame.
TEST_F(AnalyticsJobTest, AfterTheServicesShutDownEventsAreDropped) {
  // TearDown shuts the services down again, so Shutdown has to bear a second call.
  OutsideServices::Shutdown();
  TestSupport::LogCapture log;
  SignalHub::Fire(BombSignal{});
  EXPECT_NO_THROW(Step());
  EXPECT_NO_THROW(Step());
  // Two frames but one warning: the first frame used up the signal although its event went
  // nowhere.
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "item_bomb is dropped"), 1);
}

}  // namespace
}  // namespace ServicesTest
