#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "menus/MainMenuController.h"
#include "menus/MainMenuScene.h"
#include "platform/fs/FileSystem.h"
#include "rules/GameSignals.h"
#include "support/TempDir.h"
#include "ui/UiFixture.h"

namespace MenuTest {

using namespace Tessel;
namespace Eng = Platform::Engine;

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
    GameCore::SignalHub::Bind(GameCore::SignalHandler<ItemUpdatedSignal>(
                                  [this](const ItemUpdatedSignal& s) { items.push_back(s.type); }),
                              false);
  }
  void TearDown() override {
    UiFixture::TearDown();
    GameCore::Locator<LevelConfig>::Set(nullptr);
    Platform::DataFolder::Reset();
  }

  // The player record as it is on disk now.
  const UserData& Saved() {
    reread = std::make_shared<DataSystem>(dir.Path());
    reread->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    reread->Load();
    return *reread->Get<UserData>();
  }

  MainMenuController* BuildMenu() {
    menu = MainMenuScene::Build(
        scene, art, levels, [this](const std::string& s) { loaded.push_back(s); },
        SpinItems::Load(TestSupport::SourceDir() / "assets" / "config" / SpinItems::kFile));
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
    GameCore::SignalHub::Bind(GameCore::SignalHandler<S>([&counter](const S&) { ++counter; }), false);
  }
};

inline bool Shown(const Eng::Component* c) { return c && c->GetNode()->ActiveInHierarchy(); }

}  // namespace MenuTest
