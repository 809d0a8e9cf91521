#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Routine.h"
#include "platform/engine/Components.h"
#include "rules/GameSignals.h"
#include "rules/LevelConfig.h"

namespace Tessel {

class NewGameConfirmPopupUI;
class RecordPopupUI;
class WelcomeGiftPopupUI;
class StageRewardPopupUI;
class SettingPopupUI;

// The main menu: new match, continue, records, settings, the high score, the next chest and the
// welcome gift; coin store and spin wheel say that they are coming.
class MainMenuController final : public Platform::Engine::Component {
 public:
  static constexpr float kFirstLaunchDelay = 0.5f;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr const char* kComingSoon = "Coming soon";

  using SceneLoader = std::function<void(const std::string& scene)>;

  struct Parts {
    Platform::Engine::CanvasGroup* mainMenuCanvasGroup = nullptr;
    Platform::Engine::Button* buttonNewGame = nullptr;
    Platform::Engine::Button* buttonContinue = nullptr;
    Platform::Engine::Button* buttonMyRecord = nullptr;
    Platform::Engine::Button* buttonSetting = nullptr;
    Platform::Engine::Button* buttonShop = nullptr;
    Platform::Engine::Button* buttonSpin = nullptr;
    Platform::Engine::Text* textHighScore = nullptr;
    std::shared_ptr<LevelConfig> levelConfig;
    NewGameConfirmPopupUI* newGameConfirmPopupUI = nullptr;
    RecordPopupUI* recordPopupUI = nullptr;
    WelcomeGiftPopupUI* welcomeGiftPopupUI = nullptr;
    StageRewardPopupUI* stageRewardPopupUI = nullptr;
    std::vector<Platform::Engine::Text*> textRewardLevels, textRewardCompletes, textRewardOpens;
    Platform::Engine::Button* buttonChest = nullptr;
    // Makes the settings popup the first time the settings button is pressed.
    std::function<SettingPopupUI*()> buildSettingPopupUI;
    // A short message over the menu (the buttons whose screens are not there yet).
    std::function<void(const std::string& text)> showNotice;
    SceneLoader loadScene;
  };

  explicit MainMenuController(Parts parts);

  void Start() override;
  void OnDestroy() override;

  void OnNewGamePressed();
  void OnContinuePressed();
  void OnMyRecordPressed();
  void OnSettingPressed();
  void OnShopPressed();
  void OnSpinPressed();
  void OnChestPressed();

  static bool HasSaveFile();
  static std::string SaveFilePath();

  void OnHighScoreUpdated(const HighScoreUpdatedSignal& signal);
  void UpdateRewardButton();

  const Parts& GetParts() const { return _p; }
  // None until the settings were opened once.
  SettingPopupUI* GetSettingPopupUI() const { return _settingPopupUI; }

 private:
  GameCore::Routine CheckFirstLaunch();
  void Load(const std::string& scene);

  Parts _p;
  SettingPopupUI* _settingPopupUI = nullptr;
  GameCore::RoutineHandle _firstLaunch;
};

}  // namespace Tessel
