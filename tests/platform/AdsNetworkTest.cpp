#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/TestAdNetwork.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform::Ads;
using TestSupport::LogCapture;

namespace {

// Every callback the network raises, in order, as "event:unit[:detail]".
struct Recorder {
  std::vector<std::string> events;
  // The handlers capture this, so the Recorder must stay at the same address for as long as the
  // network raises events. Taking the event as auto& lets one lambda subscribe to differently
  // typed members.
  explicit Recorder(TestAdNetwork& n) {
    auto add = [&](auto& event, const char* name) {
      event.Add(this,
                [this, name](const std::string& id) { events.push_back(std::string(name) + ":" + id); });
    };
    auto addError = [&](auto& event, const char* name) {
      event.Add(this, [this, name](const std::string& id, const AdError& e) {
        events.push_back(std::string(name) + ":" + id + ":" + std::to_string(e.code));
      });
    };
    n.OnSdkInitialized.Add(this, [this] { events.push_back("init"); });
    add(n.OnBannerLoaded, "bannerLoaded");
    addError(n.OnBannerLoadFailed, "bannerFailed");
    add(n.OnBannerClicked, "bannerClicked");
    add(n.OnInterstitialLoaded, "iLoaded");
    addError(n.OnInterstitialLoadFailed, "iFailed");
    add(n.OnInterstitialDisplayed, "iDisplayed");
    add(n.OnInterstitialHidden, "iHidden");
    add(n.OnInterstitialClicked, "iClicked");
    add(n.OnRewardedAdLoaded, "rLoaded");
    addError(n.OnRewardedAdLoadFailed, "rFailed");
    add(n.OnRewardedAdDisplayed, "rDisplayed");
    addError(n.OnRewardedAdDisplayFailed, "rDisplayFailed");
    // The detail here is the label and the amount, as in "rReward:r:coins:1".
    n.OnRewardedAdReceivedReward.Add(this, [this](const std::string& id, const AdReward& r) {
      events.push_back("rReward:" + id + ":" + r.label + ":" + std::to_string(r.amount));
    });
    add(n.OnRewardedAdClicked, "rClicked");
    add(n.OnRewardedAdHidden, "rHidden");
  }
  // Hands over the events and leaves the list empty, so the next check sees just what happened
  // since this one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

// Decides the fills of the loads not scripted.
std::shared_ptr<Platform::IRandom> Chance() { return std::make_shared<Platform::SeededRandom>(1); }

// Loads are sure to fill and need no time, so a single Update(0) answers them. Tests that care
// about latency or refusal change individual fields of the result.
TestAdNetworkSettings Instant() {
  TestAdNetworkSettings s;
  s.initializationLatency = 0;
  s.banner = {1, 0};
  s.interstitial = {1, 0};
  s.rewarded = {1, 0};
  s.bannerRefreshInterval = 0;
  return s;
}

// Steps the network's clock in frames of dt.
void Advance(TestAdNetwork& n, float seconds, float dt = 0.1f) {
  // The small tolerance absorbs rounding in the repeated float additions. Without it, a sum that
  // lands just below the target would add a whole extra frame and could push a test past the limit
  // it is checking.
  for (float t = 0; t < seconds - 1e-4f; t += dt) n.Update(dt);
}

// The key has to be set before InitializeSdk, and one Update is needed for the start to complete.
// Tests attach their Recorder after this call, so "init" does not show up in their lists. The
// ASSERT leaves this helper alone; the calling test carries on after a failure.
void Initialise(TestAdNetwork& n) {
  n.SetSdkKey("key-under-test");
  n.InitializeSdk();
  n.Update(0.01f);
  ASSERT_TRUE(n.IsInitialized());
}

using Strings = std::vector<std::string>;

TEST(AdsNetworkSettingsTest, ShippedAssetParsesAndBadFieldsAreNamed) {
  auto shipped =
      TestAdNetworkSettings::Load(TestSupport::SourceDir() / "assets" / TestAdNetworkSettings::kAssetPath);
  EXPECT_DOUBLE_EQ(shipped.interstitial.fillRate, 0.9);
  EXPECT_EQ(shipped.rewardLabel, "coins");

  // Fields absent from the JSON keep their defaults, even inside a nested object: "rewarded" sets
  // its fill rate here and still has the default latency.
  auto s = TestAdNetworkSettings::Parse(R"({"rewarded": {"fillRate": 0.25}, "rewardAmount": 7})", "net.json");
  EXPECT_DOUBLE_EQ(s.rewarded.fillRate, 0.25);
  EXPECT_DOUBLE_EQ(s.rewarded.loadLatency, TestAdNetworkSettings{}.rewarded.loadLatency);
  EXPECT_EQ(s.rewardAmount, 7);

  struct Case {
    const char* json;
    const char* field;
  };
  // One row per kind of mistake: a rate above 1, a negative latency, a number in place of an
  // object, text in place of a number, a fraction where a whole number is needed, and a root that
  // is not an object. The message must give the source name and the full path of the field.
  for (const Case& c : {Case{R"({"banner": {"fillRate": 1.5}})", "banner.fillRate"},
                        Case{R"({"interstitial": {"loadLatency": -1}})", "interstitial.loadLatency"},
                        Case{R"({"rewarded": 3})", "rewarded"},
                        Case{R"({"initializationLatency": "soon"})", "initializationLatency"},
                        Case{R"({"rewardAmount": 1.5})", "rewardAmount"}, Case{R"([1])", "(root)"}}) {
    try {
      TestAdNetworkSettings::Parse(c.json, "net.json");
      // Reached when Parse accepts the bad JSON, which would otherwise let the row pass unnoticed.
      ADD_FAILURE() << c.json;
    } catch (const TestAdNetworkSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("net.json: field '" + std::string(c.field) + "'"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_THROW(TestAdNetworkSettings::Parse("{", "net.json"), TestAdNetworkSettingsError);
}

TEST(AdsNetworkTest, InitialisesOnlyWithAKeyAfterItsLatencyAndNeverLogsTheKey) {
  LogCapture log;
  auto settings = Instant();
  settings.initializationLatency = 0.5;
  TestAdNetwork n(settings, Chance());
  Recorder r(n);
  n.SetVerboseLogging(true);
  n.InitializeSdk();
  Advance(n, 1);
  EXPECT_FALSE(n.IsInitialized());
  EXPECT_EQ(log.Count(Platform::LogLevel::Error, "no SDK key"), 1);

  n.SetSdkKey("secret-sdk-key-123");
  n.InitializeSdk();
  n.InitializeSdk();
  Advance(n, 0.4f);
  EXPECT_FALSE(n.IsInitialized());
  Advance(n, 0.2f);
  EXPECT_TRUE(n.IsInitialized());
  EXPECT_EQ(r.Take(), Strings{"init"});
  for (const auto& line : log.Texts()) EXPECT_EQ(line.find("secret-sdk-key-123"), std::string::npos) << line;

  // Nothing is loaded or created before initialisation.
  TestAdNetwork early(Instant(), Chance());
  early.LoadInterstitial("i");
  early.CreateBanner("b", BannerPosition::TopCenter);
  EXPECT_EQ(early.PendingLoadCount(AdFormat::Interstitial), 0);
  EXPECT_FALSE(early.IsBannerCreated());
}

TEST(AdsNetworkTest, LoadsAnswerAfterTheirLatencyWithTheConfiguredFill) {
  auto settings = Instant();
  settings.interstitial = {1, 2};
  settings.rewarded = {0, 1};
  TestAdNetwork n(settings, Chance());
  Initialise(n);
  Recorder r(n);

  n.LoadInterstitial("i");
  n.LoadInterstitial("i");  // already loading: no second request
  EXPECT_EQ(n.RequestCount(AdFormat::Interstitial), 2);
  EXPECT_EQ(n.PendingLoadCount(AdFormat::Interstitial), 1);
  n.LoadRewardedAd("r");
  Advance(n, 1.5f);
  EXPECT_FALSE(n.IsInterstitialReady("i"));
  EXPECT_EQ(r.Take(), Strings{"rFailed:r:204"});
  EXPECT_FALSE(n.IsRewardedAdReady("r"));
  Advance(n, 0.6f);
  EXPECT_EQ(r.Take(), Strings{"iLoaded:i"});
  EXPECT_TRUE(n.IsInterstitialReady("i"));
  EXPECT_FALSE(n.IsInterstitialReady("other"));
}

TEST(AdsNetworkTest, InterstitialOffersItsCloseButtonAfterTwoSeconds) {
  TestAdNetwork n(Instant(), Chance());
  Initialise(n);
  Recorder r(n);
  n.LoadInterstitial("i");
  n.Update(0);
  r.Take();

  n.ShowInterstitial("i");
  EXPECT_EQ(n.ShowingFormat(), AdFormat::Interstitial);
  EXPECT_FALSE(n.IsInterstitialReady("i"));
  Advance(n, 1.9f);
  EXPECT_FALSE(n.TapClose());
  EXPECT_TRUE(n.TapAd());
  Advance(n, 0.2f);
  EXPECT_TRUE(n.IsCloseOffered());
  EXPECT_TRUE(n.TapClose());
  EXPECT_FALSE(n.ShowingFormat());
  n.Update(0);
  EXPECT_EQ(r.Take(), (Strings{"iDisplayed:i", "iClicked:i", "iHidden:i"}));

  // Consumed: showing again without a new load does nothing.
  n.ShowInterstitial("i");
  n.Update(0);
  EXPECT_TRUE(r.Take().empty());
}

TEST(AdsNetworkTest, RewardedPaysOnlyWhenTheCountdownEnds) {
  TestAdNetwork n(Instant(), Chance());
  Initialise(n);
  Recorder r(n);

  // Closed early: hidden, nothing paid.
  n.LoadRewardedAd("r");
  n.Update(0);
  n.ShowRewardedAd("r");
  EXPECT_TRUE(n.IsCloseOffered());
  Advance(n, 4.8f);
  EXPECT_EQ(n.RewardCountdown(), 1);
  EXPECT_TRUE(n.TapClose());
  Advance(n, 1);
  EXPECT_EQ(r.Take(), (Strings{"rLoaded:r", "rDisplayed:r", "rHidden:r"}));

  // Watched: paid once when the countdown ends, hidden when closed.
  n.LoadRewardedAd("r");
  n.Update(0);
  n.ShowRewardedAd("r");
  EXPECT_EQ(n.RewardCountdown(), 5);
  Advance(n, 5);
  EXPECT_TRUE(n.IsRewardEarned());
  EXPECT_EQ(n.RewardCountdown(), 0);
  Advance(n, 3);
  EXPECT_TRUE(n.TapClose());
  n.Update(0);
  EXPECT_EQ(r.Take(), (Strings{"rLoaded:r", "rDisplayed:r", "rReward:r:coins:1", "rHidden:r"}));

  // Not ready: display failed.
  n.ShowRewardedAd("r");
  n.Update(0);
  EXPECT_EQ(r.Take(), Strings{"rDisplayFailed:r:-24"});
}

TEST(AdsNetworkTest, ScriptedModeDictatesLoadsAndShows) {
  TestAdNetwork n(Instant(), Chance());
  Initialise(n);
  n.SetScripted(true);
  Recorder r(n);

  // A load without an outcome waits for one; queued outcomes answer later loads.
  n.LoadRewardedAd("r");
  Advance(n, 10);
  EXPECT_EQ(n.PendingLoadCount(AdFormat::Rewarded), 1);
  n.QueueLoad(AdFormat::Rewarded, LoadOutcome::Fail(500, "Server down"));
  n.QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill(1));
  n.Update(0);
  EXPECT_EQ(r.Take(), Strings{"rFailed:r:500"});
  n.LoadRewardedAd("r");
  Advance(n, 0.5f);
  EXPECT_TRUE(r.Take().empty());
  Advance(n, 0.6f);
  EXPECT_EQ(r.Take(), Strings{"rLoaded:r"});

  struct Case {
    ShowOutcome outcome;
    Strings events;
  };
  for (const Case& c : {Case{{ShowOutcome::Kind::Complete, true},
                             {"rDisplayed:r", "rClicked:r", "rReward:r:coins:1", "rHidden:r"}},
                        Case{{ShowOutcome::Kind::CloseEarly}, {"rDisplayed:r", "rHidden:r"}},
                        Case{{ShowOutcome::Kind::FailToDisplay}, {"rDisplayFailed:r:-4205"}}}) {
    n.QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill());
    n.LoadRewardedAd("r");
    n.Update(0);
    r.Take();
    n.QueueShow(AdFormat::Rewarded, c.outcome);
    n.ShowRewardedAd("r");
    n.Update(0);
    EXPECT_EQ(r.Take(), c.events);
    EXPECT_FALSE(n.IsRewardedAdReady("r"));
    EXPECT_FALSE(n.ShowingFormat());
  }

  n.QueueLoad(AdFormat::Interstitial, LoadOutcome::Fill());
  n.LoadInterstitial("i");
  n.Update(0);
  n.QueueShow(AdFormat::Interstitial, {ShowOutcome::Kind::Complete});
  n.ShowInterstitial("i");
  n.Update(0);
  EXPECT_EQ(r.Take(), (Strings{"iLoaded:i", "iDisplayed:i", "iHidden:i"}));
}

TEST(AdsNetworkTest, BannerLoadsByItselfAndRefreshesKeepingItsAdOnFailure) {
  auto settings = Instant();
  settings.bannerRefreshInterval = 30;
  TestAdNetwork n(settings, Chance());
  Initialise(n);
  n.SetScripted(true);
  Recorder r(n);

  n.CreateBanner("b", BannerPosition::TopRight);
  n.ShowBanner("b");
  EXPECT_FALSE(n.IsBannerVisible());
  n.QueueLoad(AdFormat::Banner, LoadOutcome::Fill());
  n.Update(0);
  EXPECT_TRUE(n.IsBannerVisible());
  EXPECT_EQ(n.BannerPositionOf(), BannerPosition::TopRight);
  n.HideBanner("b");
  EXPECT_FALSE(n.IsBannerVisible());
  n.ShowBanner("b");
  EXPECT_TRUE(n.TapBanner());

  n.QueueLoad(AdFormat::Banner, LoadOutcome::Fail());
  Advance(n, 30.2f);
  EXPECT_TRUE(n.IsBannerVisible());
  EXPECT_EQ(r.Take(), (Strings{"bannerLoaded:b", "bannerClicked:b", "bannerFailed:b:204"}));
  EXPECT_EQ(n.RequestCount(AdFormat::Banner), 1);
}

TEST(AdsNetworkTest, DataProcessingOptions) {
  TestAdNetwork n({}, Chance());
  n.SetDataProcessingOptions({});
  n.SetDataProcessingOptions({"LDU"});
  EXPECT_EQ(n.DataProcessingOptions(), Strings{"LDU"});
  EXPECT_THROW(n.SetDataProcessingOptions({"SELL"}), std::invalid_argument);
  n.FailDataProcessingCall(true);
  EXPECT_THROW(n.SetDataProcessingOptions({}), std::runtime_error);
  EXPECT_EQ(n.DataProcessingCallCount(), 4);
}

}  // namespace
