/*
 * Checks when a placement hit may show an interstitial: hours since the first start, minutes since
 * the run began, pacing between ads, the daily cap and the placement's own hit counter. At sets
 * the fake clock, Start or Restart brings the ad layer up with the given settings, and Hit tells
 * whether an ad was shown. The counters live in the preference store, which survives a Restart,
 * and Pref reads them back. The clock must be set before Start, because the layer records its
 * start from it.
 */
#include <optional>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "platform/app/AppInfo.h"
#include "platform/json/Json.h"
#include "support/LogCapture.h"

namespace AdsTest {
namespace {

using Tessel::InterstitialConfig;
using Tessel::VAD;
using TestSupport::LogCapture;

constexpr std::int64_t kDay = 86400;

class GatingTest : public AdsFixture {
 protected:
  // Seconds since the epoch at which the scenario's clock starts.
  std::int64_t origin = kStartSeconds;

  // Counts from `origin`, not from the current time: At(119) and then At(120) are one minute
  // apart.
  void At(double minutes) {
    const auto ms =
        static_cast<std::int64_t>(std::llround((static_cast<double>(origin) + minutes * 60) * 1000));
    clock->SetUtcNow(Platform::UtcTime{std::chrono::milliseconds(ms)});
  }

  // Starts the layer with consent and, unless told otherwise, an interstitial ready.
  void Start(const std::optional<InterstitialConfig>& gating, bool fill = true) {
    auto config = Config();
    config.interstitialConfig = gating;
    Tessel::VADConfiguration::SetInstance(std::make_shared<Tessel::VADConfiguration>(config));
    StartWithConsent();
    // The scripted network answers from these queues, and ten of each are enough for the scenarios
    // below. With `fill` false the load stays unanswered until a test queues a result.
    for (int i = 0; i < 10; ++i) network->QueueShow(AdFormat::Interstitial, {ShowOutcome::Kind::Complete});
    if (fill)
      for (int i = 0; i < 10; ++i) network->QueueLoad(AdFormat::Interstitial, LoadOutcome::Fill());
    Frames(3);
    if (fill) {
      ASSERT_TRUE(VAD::IsInterstitialReady());
    }
  }

  void Restart(const std::optional<InterstitialConfig>& gating, bool fill = true) {
    // EndRun and NewRun replace the network but keep the preferences and the clock, as an app
    // restart would. The new network's queues are empty, and Start fills them again.
    EndRun();
    NewRun();
    Start(gating, fill);
  }

  // One hit of the placement; true when an interstitial was shown (and then dismissed).
  bool Hit(const std::string& placement = "new_stage") {
    const int before = network->ShowCount(AdFormat::Interstitial);
    VAD::HitAndShowInterstitial(placement);
    // These frames let the ad finish and be dismissed, which is when the placement's counter goes
    // back to 0.
    Frames(3);
    return network->ShowCount(AdFormat::Interstitial) > before;
  }

  // -1 means a missing key, so it can't be mistaken for a stored 0.
  std::int64_t Pref(const char* key) const { return prefs->GetInt(key, -1); }

  static InterstitialConfig Gating(int maxPerDay, int minutesPerAd, int ftueHours, int sessionMinutes,
                                   std::vector<Tessel::PlacementConfig> placements) {
    InterstitialConfig c;
    c.maxAdsPerDay = maxPerDay;
    c.minutesPerAd = minutesPerAd;
    c.ftuePreventInHours = ftueHours;
    c.sessionPreventInMinutes = sessionMinutes;
    c.placements = std::move(placements);
    return c;
  }
};

// Three a day, two minutes of pacing, the first minute of each run blocked, every second hit of
// "new_stage"; the run starts at 23:50 UTC, passes midnight and is followed by a second run.
TEST_F(GatingTest, WorkedScenarioAcrossUtcMidnight) {
  // Integer division drops the time of day: the start is noon of day 20522. The origin is then
  // 23:50 of that day, m0 is 29553110 and the first login hour is 20522 * 24 + 23 = 492551.
  const std::int64_t dayD = kStartSeconds / kDay;
  origin = dayD * kDay + 23 * 3600 + 50 * 60;
  const std::int64_t m0 = origin / 60;
  At(0);
  Start(Gating(3, 2, 0, 1, {{true, "new_stage", 2}}));
  EXPECT_EQ(Pref("Ads_FirstLoginTime"), dayD * 24 + 23);
  EXPECT_EQ(Pref("Ads_LastShownDate"), dayD);
  EXPECT_EQ(Pref("Ads_TotalAdsToday"), 0);

  // The state expected after each step. `shown` isn't checked on a restart, which makes no hit.
  // Show times are kept in whole minutes, so the show at 3.5 is stored as m0 + 3.
  struct Step {
    double minutes;
    bool restart;
    bool shown;
    std::int64_t hitCount, lastShowTime, totalToday, shownDate;
  };
  const std::int64_t none = -1;
  // The limits differ at the edge: one full minute of session is enough at 1.0, but pacing needs
  // more than two minutes, so 3.0 fails against m0 + 1 and 3.5 passes. Blocked hits still count,
  // which is why the counter reaches 3, and a show sets it back to 0. The daily total starts
  // afresh with the new run at 12.0, not at midnight.
  const Step steps[] = {
      {0.5, false, false, 1, none, 0, dayD},         // first minute of the run
      {1.0, false, true, 0, m0 + 1, 1, dayD},        // second hit
      {2.0, false, false, 1, m0 + 1, 1, dayD},       // first hit again
      {2.5, false, false, 2, m0 + 1, 1, dayD},       // pacing: 1.5 minutes
      {3.0, false, false, 3, m0 + 1, 1, dayD},       // pacing: exactly 2 minutes
      {3.5, false, true, 0, m0 + 3, 2, dayD},        // pacing over, counter past 2
      {5.5, false, false, 1, m0 + 3, 2, dayD},       // first hit
      {6.0, false, true, 0, m0 + 6, 3, dayD},        // third of the day
      {9.0, false, false, 1, m0 + 6, 3, dayD},       // first hit
      {10.0, false, false, 2, m0 + 6, 3, dayD},      // 00:00: the run still counts into its own day
      {11.0, false, false, 3, m0 + 6, 3, dayD},      // still capped
      {12.0, true, false, 3, m0 + 6, 0, dayD + 1},   // a new run on the new day
      {12.5, false, false, 4, m0 + 6, 0, dayD + 1},  // first minute of the new run
      {13.0, false, true, 0, m0 + 13, 1, dayD + 1},  // allowed again
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "at minute " << s.minutes);
    At(s.minutes);
    if (s.restart)
      Restart(Gating(3, 2, 0, 1, {{true, "new_stage", 2}}));
    else
      EXPECT_EQ(Hit(), s.shown);
    EXPECT_EQ(Pref("Ads_Placement_HitCount_new_stage"), s.hitCount);
    EXPECT_EQ(Pref("Ads_LastShowTime"), s.lastShowTime);
    EXPECT_EQ(Pref("Ads_TotalAdsToday"), s.totalToday);
    EXPECT_EQ(Pref("Ads_LastShownDate"), s.shownDate);
    // Recorded at the very first start only.
    EXPECT_EQ(Pref("Ads_FirstLoginTime"), dayD * 24 + 23);
  }
}

TEST_F(GatingTest, FirstHoursAfterTheFirstStartAreBlockedAcrossRuns) {
  const auto gating = Gating(10, 0, 2, 0, {{true, "new_stage", 1}});
  At(0);
  Start(gating);
  const std::int64_t first = Pref("Ads_FirstLoginTime");
  EXPECT_FALSE(Hit());
  // The first start was at 12:00, so this is 13:59 and still inside the two hours; minute 120 is
  // 14:00 and just outside.
  At(119);
  Restart(gating);
  EXPECT_FALSE(Hit());
  At(120);
  EXPECT_TRUE(Hit());
  EXPECT_EQ(Pref("Ads_FirstLoginTime"), first);
}

TEST_F(GatingTest, AHitWithoutAReadyInterstitialStillCountsAndTheNextOneShows) {
  At(0);
  Start(Gating(10, 0, 0, 0, {{true, "new_stage", 2}}), /*fill=*/false);
  EXPECT_FALSE(Hit());
  EXPECT_FALSE(Hit());  // qualifies, but nothing is ready
  EXPECT_EQ(Pref("Ads_Placement_HitCount_new_stage"), 2);
  EXPECT_EQ(VAD::lastShownPlacementId, "");
  // Answers the load that has been waiting since Start. The next hit then passes with a count of 3
  // against the required 2.
  network->QueueLoad(AdFormat::Interstitial, LoadOutcome::Fill());
  Frames(2);
  EXPECT_TRUE(Hit());
  EXPECT_EQ(VAD::lastShownPlacementId, "new_stage");
  EXPECT_EQ(Pref("Ads_Placement_HitCount_new_stage"), 0);
}

TEST_F(GatingTest, DismissalResetsOnlyThePlacementThatShowed) {
  At(0);
  Start(Gating(10, 0, 0, 0, {{true, "new_stage", 2}, {false, "level_up", 3}}));
  // level_up is disabled, yet its hit is counted, and that 1 must survive the show of new_stage.
  EXPECT_FALSE(Hit("level_up"));
  EXPECT_FALSE(Hit("new_stage"));
  EXPECT_TRUE(Hit("new_stage"));
  EXPECT_EQ(Pref("Ads_Placement_HitCount_new_stage"), 0);
  EXPECT_EQ(Pref("Ads_Placement_HitCount_level_up"), 1);
}

TEST_F(GatingTest, AnUnconfiguredPlacementIsGatedByTheGlobalConditionsAlone) {
  At(0);
  Start(Gating(10, 0, 0, 1, {{true, "new_stage", 2}}));
  EXPECT_FALSE(VAD::HitInterstitial("menu"));
  At(1);
  EXPECT_TRUE(VAD::HitInterstitial("menu"));
  EXPECT_FALSE(prefs->HasKey("Ads_Placement_HitCount_menu"));
}

TEST_F(GatingTest, TheLogEntryListsTheConditionsInOrder) {
  At(0);
  Start(Gating(3, 2, 0, 1, {{true, "new_stage", 2}}));
  const std::int64_t hour = Pref("Ads_FirstLoginTime");
  LogCapture log;
  At(0.5);
  // Session time already refuses this hit, yet the later conditions are still logged and the
  // placement's count goes to 1.
  VAD::HitInterstitial("new_stage");
  // With no show stored yet, the entry gives the minutes since the epoch as lastShowTime, here
  // 29552400; the extra half minute is dropped.
  const std::int64_t sinceLastShow = (kStartSeconds / 60);
  EXPECT_EQ(log.Texts().back(),
            fmt::format("[VAD] FTUECondition: firstLoginTime ({}), playTime (0), preventInHours (0)\n"
                        "SessionTimeCondition: playTime (0), preventInMinutes (1)\n"
                        "PacingCondition: lastShowTime ({}), minutesPerAd (2)\n"
                        "CappingCondition: totalAdsToday (0), maxAdsPerDay (3)\n"
                        "PlacementCondition: placementId (new_stage), count (1), hitCount (2)\n",
                        hour, sinceLastShow));
}

TEST_F(GatingTest, RemoteSettingsApplyFromTheNextStartOfTheSameVersionOnly) {
  const auto asset = Gating(10, 0, 0, 0, {{true, "new_stage", 1}});
  At(0);
  Start(asset);
  VAD::SetRemoteConfig(Gating(0, 5, 1, 2, {{true, "new_stage", 4}}));
  EXPECT_EQ(prefs->GetString("Ads_InterstitialConfigKey"),
            R"({"maxAdsPerDay":0,"minutesPerAd":5,"ftuePreventInHours":1,"sessionPreventInMinutes":2,)"
            R"("placements":[{"enable":true,"id":"new_stage","hitCount":4}]})");
  EXPECT_EQ(prefs->GetString("Ads_InterstitialConfigVersionKey"), Platform::AppInfo::Version());
  EXPECT_TRUE(Hit());  // this run keeps the asset's settings

  double minute = 10;
  At(minute);
  Restart(asset);
  EXPECT_FALSE(Hit());  // the stored settings allow none a day

  // Two cases in which the stored settings are passed over for the asset's: another app version,
  // and text that doesn't parse. The first row's text is read before the loop body overwrites the
  // key.
  for (auto [version, text] :
       {std::pair<std::string, std::string>{"0.0.1", prefs->GetString("Ads_InterstitialConfigKey")},
        {Platform::AppInfo::Version(), "{not json"}}) {
    prefs->SetString("Ads_InterstitialConfigVersionKey", version);
    prefs->SetString("Ads_InterstitialConfigKey", text);
    // Pacing needs more than minutesPerAd since the last show, so even at 0 the clock has to move
    // on.
    minute += 10;
    At(minute);
    Restart(asset);
    EXPECT_TRUE(Hit()) << version << " " << text;
  }
}

TEST_F(GatingTest, WithoutAnySettingsNoInterstitialIsShown) {
  LogCapture log;
  At(0);
  Start(std::nullopt);
  EXPECT_TRUE(log.Contains("[VAD] No interstitial settings"));
  // A day later and with an ad loaded, neither waiting time nor a missing ad can explain the
  // refusal.
  At(60 * 24);
  EXPECT_FALSE(Hit());
}

TEST(InterstitialConfigTest, JsonKeepsMissingKeysAndRefusesWrongTypes) {
  auto c =
      InterstitialConfig::FromJson(R"({"minutesPerAd": 4, "placements": [{"id": "new_stage"}], "extra": 1})");
  EXPECT_EQ(c.minutesPerAd, 4);
  EXPECT_EQ(c.maxAdsPerDay, 0);
  ASSERT_EQ(c.placements.size(), 1u);
  EXPECT_EQ(c.placements[0].hitCount, 0);
  EXPECT_FALSE(c.placements[0].enable);
  EXPECT_EQ(
      InterstitialConfig{}.ToJson(),
      R"({"maxAdsPerDay":0,"minutesPerAd":0,"ftuePreventInHours":0,"sessionPreventInMinutes":0,"placements":[]})");
  // Wrong values are refused, not converted: text for a number, a fraction for an integer, an
  // object for the list, a number beyond 32 bits.
  for (const char* bad : {R"({"maxAdsPerDay": "3"})", R"({"minutesPerAd": 1.5})", R"({"placements": {}})",
                          R"({"maxAdsPerDay": 99999999999})", "[]", ""})
    EXPECT_THROW(InterstitialConfig::FromJson(bad), Platform::Json::JsonError) << bad;
}

}  // namespace
}  // namespace AdsTest
