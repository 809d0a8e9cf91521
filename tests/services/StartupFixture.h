#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ads/VAD.h"
#include "ads/VADConfiguration.h"
#include "core/VantorRunner.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/RemoteConfig.h"
#include "ui/UiFixture.h"

namespace StartupTest {

using namespace Tessel;

// A data folder of its own, an in-memory preference store, a fake clock, the outside services
// without a network, and the ad layer over an instant test network.
class StartupFixture : public UiTest::UiFixture {
 protected:
  // 2026-03-10 12:00:00 UTC.
  static constexpr std::int64_t kNow = 1773144000;

  void SetUp() override {
    UiFixture::SetUp();
    Platform::DataFolder::Set(dir.Path());
    prefs = std::make_shared<Platform::InMemoryPreferenceStore>();
    Platform::Preferences::Set(prefs);
    clock = std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(kNow)});
    Platform::Clock::Set(clock);
    Platform::OutsideServices::Initialize(Platform::ServiceSettings{}, {});
    VADConfiguration c;
    c.sdkKey = "fixture-sdk-key";
    c.androidAdConfig = AdConfiguration{"banner-1", "inter-1", "reward-1"};
    InterstitialConfig gating;
    gating.maxAdsPerDay = 5;
    gating.placements = {{true, "new_stage", 1}};
    c.interstitialConfig = gating;
    VADConfiguration::SetInstance(std::make_shared<VADConfiguration>(c));
    Vantor::Runner::InitRunner();
    Platform::Ads::TestAdNetworkSettings instant;
    instant.initializationLatency = 0;
    instant.banner = instant.interstitial = instant.rewarded = {1, 0};
    network =
        std::make_shared<Platform::Ads::TestAdNetwork>(instant, std::make_shared<Platform::SeededRandom>(1));
    Platform::Ads::AdMediation::Set(network, network);
  }

  void TearDown() override {
    VAD::ResetForTests();
    Vantor::Runner::ResetForTests();
    Platform::Ads::AdMediation::Reset();
    VADConfiguration::ResetInstance();
    GameCore::Locator<RemoteConfig>::Set(nullptr);
    Platform::OutsideServices::Shutdown();
    Platform::AppInfo::OverrideDebugBuild(std::nullopt);
    UiFixture::TearDown();
    Platform::Clock::Reset();
    Platform::Preferences::Reset();
  }

  std::shared_ptr<Platform::InMemoryPreferenceStore> prefs;
  std::shared_ptr<Platform::FakeClock> clock;
  std::shared_ptr<Platform::Ads::TestAdNetwork> network;
};

}  // namespace StartupTest
