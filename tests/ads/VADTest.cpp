/*
 * Drives the ad layer against a scripted network: a test queues the outcome of a load or show, and
 * stepping frames delivers it. Initialize leads to an initialised state a frame later, consent
 * then opens the way for one request per format, and the answer to a request sets readiness,
 * starts a retry wait or shows a waiting banner. The tests watch this through request counts, log
 * lines, callbacks and stored preferences. Since outcomes arrive only as frames run, the order of
 * queueing and stepping matters throughout.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "AdsFixture.h"
#include "support/LogCapture.h"

namespace AdsTest {
namespace {

using Platform::LogLevel;
using Tessel::AdType;
using Tessel::VAD;
using TestSupport::LogCapture;

// Adds nothing to the fixture; it names the suite and is the base of the parameterised suites
// below.
class VADTest : public AdsFixture {};

TEST_F(VADTest, InitializeLogsTheAdUnitIdsButNeverTheKeyAndRunsOnce) {
  LogCapture log;
  VAD::Initialize();
  VAD::Initialize();
  // Two calls with one log line, and one data processing call below, show that the second
  // Initialize does nothing.
  EXPECT_EQ(log.Count(LogLevel::Info, "[VAD] Initialize with data: "), 1);
  EXPECT_TRUE(log.Contains(
      R"([VAD] Initialize with data: {"bannerId":"banner-1","interstitialId":"inter-1","rewardedId":"reward-1"})"));
  EXPECT_TRUE(network->HasSdkKey());
  EXPECT_EQ(network->DataProcessingCallCount(), 1);
  EXPECT_TRUE(network->DataProcessingOptions().empty());
  // The network reports initialisation on a later frame, so the flag is still false directly after
  // the call.
  EXPECT_FALSE(VAD::IsInitialized());
  Frames(1);
  EXPECT_TRUE(VAD::IsInitialized());
  for (const auto& line : log.Texts()) EXPECT_EQ(line.find("fixture-sdk-key"), std::string::npos) << line;
}

TEST_F(VADTest, MissingConfigurationStopsInitialisationAndABrokenNetworkCallIsIgnored) {
  LogCapture log;
  Tessel::VADConfiguration::SetInstance(nullptr);
  VAD::Initialize();
  Frames(2);
  EXPECT_EQ(log.Count(LogLevel::Error, "[VAD] Configuration is null"), 1);
  EXPECT_FALSE(VAD::IsInitialized());

  // The attempt without a configuration does not use up the single run: once one is set,
  // Initialize goes through.
  Tessel::VADConfiguration::SetInstance(std::make_shared<Tessel::VADConfiguration>(Config()));
  // The data processing call now fails, and initialisation must still complete.
  network->FailDataProcessingCall(true);
  VAD::Initialize();
  Frames(1);
  EXPECT_TRUE(VAD::IsInitialized());
}

TEST_F(VADTest, AutoInitializeFollowsTheConfiguration) {
  auto config = Config();
  config.autoInit = false;
  Tessel::VADConfiguration::SetInstance(std::make_shared<Tessel::VADConfiguration>(config));
  Tessel::VAD_AutoInitialize::LoadConsoleScene();
  Frames(1);
  EXPECT_FALSE(VAD::IsInitialized());
  Tessel::VADConfiguration::SetInstance(std::make_shared<Tessel::VADConfiguration>(Config()));
  Tessel::VAD_AutoInitialize::LoadConsoleScene();
  Frames(1);
  EXPECT_TRUE(VAD::IsInitialized());
}

TEST_F(VADTest, NothingLoadsBeforeConsentAndAcceptGDPRLoadsEverything) {
  LogCapture log;
  VAD::Initialize();
  // Asking for a banner must not get round the consent check either, so its request count stays at
  // 0 below.
  VAD::ShowBanner();
  Frames(5);
  ASSERT_TRUE(VAD::IsInitialized());
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) EXPECT_EQ(Requests(f), 0);
  EXPECT_FALSE(VAD::HasGDPRConsent());

  VAD::AcceptGDPR();
  VAD::AcceptGDPR();
  // The second accept finds consent already given and logs nothing; the request counts below also
  // stay at one per format.
  EXPECT_EQ(log.Count(LogLevel::Info, "[VAD] Accept GDPR"), 1);
  EXPECT_EQ(prefs->GetInt("Ads_GDPRConsent"), 1);
  EXPECT_TRUE(network->HasUserConsent());
  Frames(1);
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) EXPECT_EQ(Requests(f), 1);

  VAD::SetHasGDPRConsent(false);
  // The fallback of -1 tells a stored refusal, 0, from a value that was never written.
  EXPECT_EQ(prefs->GetInt("Ads_GDPRConsent", -1), 0);
  EXPECT_FALSE(VAD::ShouldShowIDFAConsent());
}

TEST_F(VADTest, TwoLoadsWhileOneIsPendingMakeOneRequest) {
  StartWithConsent();
  Frames(1);
  ASSERT_EQ(Requests(AdFormat::Interstitial), 1);
  // The SDK reports initialisation again while the first loads still wait for their answer.
  network->OnSdkInitialized.Invoke();
  network->OnSdkInitialized.Invoke();
  Frames(3);
  // The isLoading flag holds back further loads until the pending one is answered, so repeated
  // initialisation events leave the count at 1.
  EXPECT_EQ(Requests(AdFormat::Interstitial), 1);
  EXPECT_EQ(Requests(AdFormat::Rewarded), 1);
  EXPECT_TRUE(VAD::RuntimeData(AdType::Rewarded).isLoading);

  // The answer clears isLoading and makes the ad ready; until then the flag stays set.
  network->QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill());
  Frames(1);
  EXPECT_FALSE(VAD::RuntimeData(AdType::Rewarded).isLoading);
  EXPECT_TRUE(VAD::IsRewardedReady());
}

// The waits after 1..5 failed loads in a row, then a success resets the count.
class RetryTest : public VADTest, public ::testing::WithParamInterface<AdFormat> {};

TEST_P(RetryTest, FailedLoadsWaitThirtySixtyNinetyThenOneEightyAndSuccessResets) {
  const AdFormat format = GetParam();
  const AdType type = format == AdFormat::Interstitial ? AdType::Interstitial : AdType::Rewarded;
  const std::string request =
      format == AdFormat::Interstitial ? "[VAD] Request Interstitial" : "[VAD] Request Rewarded Video";
  StartWithConsent();
  Frames(1);
  ASSERT_EQ(Requests(format), 1);

  LogCapture log;
  int expectedRequests = 1;
  int retry = 0;
  // Four distinct waits cover the first four failures. The fifth entry repeats 180 to show that
  // the last wait is used again when the list runs out.
  for (int wait : {30, 60, 90, 180, 180}) {
    network->QueueLoad(format, LoadOutcome::Fail());
    // This frame delivers the failure, which raises numRetry and starts the wait.
    Frames(1);
    ++retry;
    EXPECT_TRUE(log.Contains(fmt::format("{} [Num retry - {}] [Wait time - {}s]", request, retry, wait)))
        << "retry " << retry;
    EXPECT_EQ(VAD::RuntimeData(type).numRetry, retry);
    // Time moves in steps of 0.25 s to half a second before the wait ends. For a wait of 30 that
    // is 29.5 s, with no new request allowed; the 0.75 s below then passes the mark at 30.25 s.
    Seconds(static_cast<float>(wait) - 0.5f, 0.25f);
    EXPECT_EQ(Requests(format), expectedRequests) << "too early after retry " << retry;
    Seconds(0.75f, 0.25f);
    // The expected total grows as it is checked, so the next round starts from the new count. The
    // retried request is the one that the next queued failure answers.
    EXPECT_EQ(Requests(format), ++expectedRequests) << "not retried after " << wait << " s";
  }
  // The request made by the last retry is still pending, and this fill answers it and sets the
  // count back to 0.
  network->QueueLoad(format, LoadOutcome::Fill());
  Frames(1);
  EXPECT_EQ(VAD::RuntimeData(type).numRetry, 0);
  EXPECT_FALSE(VAD::RuntimeData(type).isLoading);
}

INSTANTIATE_TEST_SUITE_P(Formats, RetryTest, ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded),
                         [](const auto& info) {
                           // The text becomes part of the test's name, where GoogleTest accepts
                           // only letters, digits and underscores.
                           return std::string(info.param == AdFormat::Interstitial ? "Interstitial"
                                                                                   : "Rewarded");
                         });

TEST_F(VADTest, BannerShownBeforeInitialisationAppearsOnceItLoads) {
  LogCapture log;
  VAD::ShowBanner();
  EXPECT_TRUE(log.Contains("[VAD] Show Banner"));
  // Before initialisation the call is only remembered: no request goes out, and the banner appears
  // when its load is filled.
  EXPECT_EQ(Requests(AdFormat::Banner), 0);
  StartWithConsent();
  Frames(1);
  EXPECT_EQ(Requests(AdFormat::Banner), 1);
  // Requested is not loaded: the banner stays invisible until the fill arrives.
  EXPECT_FALSE(network->IsBannerVisible());
  EXPECT_FALSE(VAD::IsBannerReady());

  network->QueueLoad(AdFormat::Banner, LoadOutcome::Fill());
  Frames(1);
  EXPECT_TRUE(VAD::IsBannerReady());
  EXPECT_TRUE(network->IsBannerVisible());
  EXPECT_EQ(network->BannerPositionOf(), Platform::Ads::BannerPosition::BottomCenter);
  EXPECT_TRUE(log.Contains("[VAD] Banner Loaded - is show = True"));
}

TEST_F(VADTest, BannerThatLoadsAfterHideBannerStaysHidden) {
  LogCapture log;
  VAD::ShowBanner();
  StartWithConsent();
  Frames(1);
  // Hiding while the load is pending withdraws the earlier wish, so the fill makes the banner
  // ready but not visible.
  VAD::HideBanner();
  network->QueueLoad(AdFormat::Banner, LoadOutcome::Fill());
  Frames(1);
  EXPECT_TRUE(VAD::IsBannerReady());
  EXPECT_FALSE(network->IsBannerVisible());
  EXPECT_TRUE(log.Contains("[VAD] Banner Loaded - is show = False"));

  VAD::ShowBanner();
  EXPECT_TRUE(network->IsBannerVisible());
  // The loaded banner is kept while hidden, so showing it again needs no second request.
  EXPECT_EQ(Requests(AdFormat::Banner), 1);

  // A failed banner is left to the SDK's own refresh.
  network->OnBannerLoadFailed.Invoke("banner-1", {204, "No fill", ""});
  Frames(3);
  EXPECT_TRUE(log.Contains("[VAD] Banner failed to load - [Reason - No fill (code 204)]"));
  EXPECT_EQ(Requests(AdFormat::Banner), 1);
}

TEST_F(VADTest, ShowRewardedWhileNotReadyCallsNeitherCallback) {
  LogCapture log;
  int calls = 0;
  // Both callbacks raise the same counter, so a total of 0 proves that neither ran. This call
  // comes before initialisation and the next one after it, but no rewarded load is filled in
  // either case.
  VAD::ShowRewarded([&](const std::string&, float) { ++calls; }, [&] { ++calls; });
  StartWithConsent();
  VAD::ShowRewarded([&](const std::string&, float) { ++calls; }, [&] { ++calls; });
  Frames(5);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.Count(LogLevel::Error, "[VAD] Show Rewarded Video: Rewarded Video is not ready!!!"), 2);
  EXPECT_EQ(network->ShowCount(AdFormat::Rewarded), 0);
}

// What the layer reports for each way a shown rewarded ad can end.
struct RewardedCase {
  // How the scripted network ends the shown ad.
  ShowOutcome::Kind kind;
  // The listener events and player callbacks expected, in this exact order.
  std::vector<std::string> calls;
};

class RewardedEndTest : public VADTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedEndTest, CallsOnlyTheMatchingCallbackAndLoadsTheNextAd) {
  StartWithConsent();
  network->QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill());
  // The fill is queued before any request exists, so the frames have to cover both the request and
  // its answer.
  Frames(2);
  ASSERT_TRUE(VAD::IsRewardedReady());

  std::vector<std::string> calls;
  // Listeners that fail must not keep the player's callback from running.
  VAD::OnRewardedReceivedReward.Add([&](const std::string& label, float amount) {
    calls.push_back(fmt::format("event {} {}", label, amount));
    throw std::runtime_error("listener broke");
  });
  VAD::OnRewardedFailedToPlay.Add([&](const std::string&) {
    calls.push_back("event failedToPlay");
    throw std::runtime_error("listener broke");
  });
  VAD::OnRewardedClosed.Add([&] { calls.push_back("event closed"); });
  LogCapture log;
  // Queued before ShowRewarded so that the outcome is waiting when the show starts.
  network->QueueShow(AdFormat::Rewarded, {GetParam().kind});
  VAD::ShowRewarded([&](const std::string& label,
                        float amount) { calls.push_back(fmt::format("completed {} {}", label, amount)); },
                    [&] { calls.push_back("failed"); });
  Frames(2);
  // Comparing whole vectors checks order and absence too: for a watched ad the listener's event
  // comes first, then the player's callback, then the close event.
  EXPECT_EQ(calls, GetParam().calls);
  // Closing early reaches only the closed listener, which does not throw. The other two outcomes
  // each reach one throwing listener, whose error must be logged once and not escape.
  EXPECT_EQ(log.Count(LogLevel::Error, "listener broke"),
            GetParam().kind == ShowOutcome::Kind::CloseEarly ? 0 : 1);
  // The first request brought the ad just shown; the second is its replacement, requested even
  // when the ad failed to display.
  EXPECT_EQ(Requests(AdFormat::Rewarded), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardedEndTest,
    ::testing::Values(RewardedCase{ShowOutcome::Kind::Complete,
                                   {"event coins 1", "completed coins 1", "event closed"}},
                      RewardedCase{ShowOutcome::Kind::CloseEarly, {"event closed"}},
                      RewardedCase{ShowOutcome::Kind::FailToDisplay, {"event failedToPlay", "failed"}}),
    [](const auto& info) {
      switch (info.param.kind) {
        case ShowOutcome::Kind::Complete:
          return std::string("Watched");
        case ShowOutcome::Kind::CloseEarly:
          return std::string("ClosedEarly");
        // Stands for FailToDisplay, the one remaining kind among the values above.
        default:
          return std::string("FailedToDisplay");
      }
    });

TEST_F(VADTest, InterstitialShowsOnlyWhenReadyAndReloadsAfterDismissal) {
  LogCapture log;
  VAD::ShowInterstitial();
  // With nothing loaded the call only logs an error.
  EXPECT_EQ(log.Count(LogLevel::Error, "[VAD] ShowInterstitial: interstitial is not ready!!!"), 1);

  StartWithConsent();
  int shown = 0, dismissed = 0;
  VAD::OnInterstitialShown.Add([&] { ++shown; });
  VAD::OnInterstitialDismissed.Add([&] { ++dismissed; });
  network->QueueLoad(AdFormat::Interstitial, LoadOutcome::Fill());
  Frames(2);
  ASSERT_TRUE(VAD::IsInterstitialReady());
  network->QueueShow(AdFormat::Interstitial, {ShowOutcome::Kind::Complete});
  VAD::ShowInterstitial();
  Frames(2);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_TRUE(log.Contains("[VAD] Show Interstitial"));
  EXPECT_TRUE(log.Contains("[VAD] Interstitial dismiss"));
  // One request for the ad that was shown and one for the reload after its dismissal.
  EXPECT_EQ(Requests(AdFormat::Interstitial), 2);
}

}  // namespace
}  // namespace AdsTest
