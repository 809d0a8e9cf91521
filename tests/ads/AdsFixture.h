#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "ads/VAD.h"
#include "ads/VADConfiguration.h"
#include "core/Frame.h"
#include "core/VantorRunner.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/clock/Clock.h"
#include "platform/prefs/PreferenceStore.h"

namespace AdsTest {

using Platform::Ads::AdFormat;
using Platform::Ads::LoadOutcome;
using Platform::Ads::ShowOutcome;
using Platform::Ads::TestAdNetwork;

// A fresh ad layer over a scripted test network, an in-memory preference store and a fake clock.
class AdsFixture : public ::testing::Test {
 protected:
  // 2026-03-10 12:00:00 UTC.
  static constexpr std::int64_t kStartSeconds = 1773144000;

  void SetUp() override {
    prefs = std::make_shared<Platform::InMemoryPreferenceStore>();
    Platform::Preferences::Set(prefs);
    clock = std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(kStartSeconds)});
    Platform::Clock::Set(clock);
    Tessel::VADConfiguration::SetInstance(std::make_shared<Tessel::VADConfiguration>(Config()));
    NewRun();
  }

  void TearDown() override {
    EndRun();
    Tessel::VADConfiguration::ResetInstance();
    Platform::Preferences::Reset();
    Platform::Clock::Reset();
  }

  static Tessel::VADConfiguration Config() {
    Tessel::VADConfiguration c;
    c.sdkKey = "fixture-sdk-key";
    c.androidAdConfig = Tessel::AdConfiguration{"banner-1", "inter-1", "reward-1"};
    Tessel::InterstitialConfig gating;
    gating.maxAdsPerDay = 3;
    gating.minutesPerAd = 2;
    gating.ftuePreventInHours = 0;
    gating.sessionPreventInMinutes = 1;
    gating.placements = {{true, "new_stage", 2}};
    c.interstitialConfig = gating;
    return c;
  }

  static Platform::Ads::TestAdNetworkSettings Instant() {
    Platform::Ads::TestAdNetworkSettings s;
    s.initializationLatency = 0;
    s.banner = {1, 0};
    s.interstitial = {1, 0};
    s.rewarded = {1, 0};
    s.bannerRefreshInterval = 0;
    return s;
  }

  // A new process as far as the ad layer knows: the stored preferences and the clock stay.
  void NewRun(bool scripted = true) {
    Vantor::Runner::InitRunner();
    network = std::make_shared<TestAdNetwork>(Instant(), std::make_shared<Platform::SeededRandom>(1));
    network->SetScripted(scripted);
    Platform::Ads::AdMediation::Set(network, network);
  }

  void EndRun() {
    Tessel::VAD::ResetForTests();
    Vantor::Runner::ResetForTests();
    GameCore::Frame::ResetForTests();
    Platform::Ads::AdMediation::Reset();
    network.reset();
  }

  // Initialise with stored consent and let the SDK report it.
  void StartWithConsent() {
    Tessel::VAD::SetHasGDPRConsent(true);
    Tessel::VAD::Initialize();
    Frames(1);
    ASSERT_TRUE(Tessel::VAD::IsInitialized());
  }

  void Frames(int count, float dt = 0.1f) {
    for (int i = 0; i < count; ++i) GameCore::Frame::Step(dt);
  }
  void Seconds(float seconds, float dt = 0.1f) { Frames(static_cast<int>(std::lround(seconds / dt)), dt); }

  // Loads of the format answered so far plus those still waiting.
  int Requests(AdFormat format) const { return network->RequestCount(format); }

  std::shared_ptr<Platform::InMemoryPreferenceStore> prefs;
  std::shared_ptr<Platform::FakeClock> clock;
  std::shared_ptr<TestAdNetwork> network;
};

}  // namespace AdsTest
