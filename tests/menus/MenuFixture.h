#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/VAD.h"
#include "ads/VADConfiguration.h"
#include "core/Locator.h"
#include "core/SignalHub.h"
#include "core/VantorRunner.h"
#include "menus/MainMenuController.h"
#include "menus/MainMenuScene.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/prefs/PreferenceStore.h"
#include "rules/GameSignals.h"
#include "support/TempDir.h"
#include "ui/PresentationSignals.h"
#include "ui/UiFixture.h"

namespace MenuTest {

using namespace Tessel;
namespace Eng = Platform::Engine;
using Platform::Ads::AdFormat;
using Platform::Ads::LoadOutcome;
using Platform::Ads::ShowOutcome;

// The shipped level tuning, a player record in a temporary data folder, and the signals that the
// reward popups fire, counted.
class MenuFixture : public UiTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Platform::DataFolder::Set(dir.Path());
    levels = std::make_shared<LevelConfig>(
        LevelConfig::Load(TestSupport::SourceDir() / "assets" / "config" / "level_config.json"));
    GameCore::Locator<LevelConfig>::Set(levels);
    Count<CoinFlyingSignal>(coinFlying);
    Count<BankrollUpdatedSignal>(bankrollUpdated);
    listening.emplace_back(GameCore::SignalHandler<ItemUpdatedSignal>(
                               [this](const ItemUpdatedSignal& s) { items.push_back(s.type); }),
                           false);
  }

  // The player record as it is on disk now.
  const UserData& Saved() {
    // A new DataSystem reads the files again, so a value changed only in memory does not show up
    // here. The member keeps that system alive for the returned reference, which holds only until
    // the next call.
    reread = std::make_shared<DataSystem>(dir.Path());
    reread->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    reread->Load();
    return *reread->Get<UserData>();
  }

  MainMenuController* BuildMenu() {
    menu = MainMenuScene::Build(
        scene, art, levels, [this](const std::string& s) { loaded.push_back(s); },
        SpinItems::Load(TestSupport::SourceDir() / "assets" / "config" / SpinItems::kFile),
        std::make_shared<Platform::SeededRandom>(1));
    return menu;
  }
  const MainMenuController::Parts& Menu() const { return menu->GetParts(); }

  // No pictures unless a test draws them.
  HudArt art;
  std::shared_ptr<LevelConfig> levels;
  std::shared_ptr<DataSystem> reread;
  MainMenuController* menu = nullptr;
  std::vector<std::string> loaded;
  int coinFlying = 0;
  int bankrollUpdated = 0;
  std::vector<PowerupType> items;

 private:
  template <typename S>
  void Count(int& counter) {
    listening.emplace_back(GameCore::SignalHandler<S>([&counter](const S&) { ++counter; }), false);
  }
};

// The menu's fixture over the ad layer and a scripted test network that answers at once.
class RewardedAdFixture : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    Platform::Preferences::Set(std::make_shared<Platform::InMemoryPreferenceStore>());
    VADConfiguration config;
    config.sdkKey = "menus-test-key";
    config.androidAdConfig = AdConfiguration{"banner", "inter", "reward"};
    VADConfiguration::SetInstance(std::make_shared<VADConfiguration>(config));
    Vantor::Runner::InitRunner();
    Platform::Ads::TestAdNetworkSettings instant;
    instant.initializationLatency = 0;
    instant.banner = instant.interstitial = instant.rewarded = {1, 0};
    instant.bannerRefreshInterval = 0;
    network =
        std::make_shared<Platform::Ads::TestAdNetwork>(instant, std::make_shared<Platform::SeededRandom>(1));
    network->SetScripted(true);
    Platform::Ads::AdMediation::Set(network, network);
  }
  void TearDown() override {
    VAD::ResetForTests();
    Vantor::Runner::ResetForTests();
    Platform::Ads::AdMediation::Reset();
    VADConfiguration::ResetInstance();
    Platform::Preferences::Reset();
    MenuFixture::TearDown();
  }

  // Starts the ad layer with consent (once) and loads a rewarded ad.
  void ReadyAd() {
    // Tests call this once per round of a loop: start-up runs only the first time, while each call
    // queues one more fill. A failed ASSERT leaves only this helper, not the calling test.
    if (!VAD::IsInitialized()) {
      VAD::SetHasGDPRConsent(true);
      VAD::Initialize();
    }
    network->QueueLoad(AdFormat::Rewarded, LoadOutcome::Fill());
    Run(0.2f);
    ASSERT_TRUE(VAD::IsRewardedReady());
  }

  std::shared_ptr<Platform::Ads::TestAdNetwork> network;
};

// A null component counts as not shown, and so does an active node under an inactive parent.
inline bool Shown(const Eng::Component* c) { return c && c->GetNode()->ActiveInHierarchy(); }

}  // namespace MenuTest
