#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Routine.h"
#include "platform/engine/Components.h"
#include "rules/GameSignals.h"
#include "rules/LevelConfig.h"
#include "ui/UIController.h"

namespace Tessel {

class NewGameConfirmPopupUI;
class RecordPopupUI;
class WelcomeGiftPopupUI;
class StageRewardPopupUI;
class SettingPopupUI;
class SpinPopupUI;
class QuestionPopupUI;

// The main menu: new match, continue, the daily board, records, settings, the coin store, the spin
// wheel, the high score, the next chest and the welcome gift.
class MainMenuController final : public Platform::Engine::Component {
 public:
  static constexpr float kFirstLaunchDelay = 0.5f;
  static constexpr float kFadeSeconds = 0.5f;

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
    // The board of the day, with today's best and the streak on it.
    Platform::Engine::Button* buttonDaily = nullptr;
    Platform::Engine::Text* textDailyBest = nullptr;
    Platform::Engine::Text* textDailyStreak = nullptr;
    std::shared_ptr<LevelConfig> levelConfig;
    NewGameConfirmPopupUI* newGameConfirmPopupUI = nullptr;
    RecordPopupUI* recordPopupUI = nullptr;
    WelcomeGiftPopupUI* welcomeGiftPopupUI = nullptr;
    StageRewardPopupUI* stageRewardPopupUI = nullptr;
    std::vector<Platform::Engine::Text*> textRewardLevels, textRewardCompletes, textRewardOpens;
    Platform::Engine::Button* buttonChest = nullptr;
    // Both laid out the first time they are opened.
    LazyPopup<SettingPopupUI> settingPopupUI;
    LazyPopup<SpinPopupUI> spinPopupUI;
    // Asks before the back button quits the game.
    LazyPopup<QuestionPopupUI> questionPopupUI;
    // Makes a new coin store under the popup layer, for every press of the store button.
    UIController::PopupTemplate shopIAPPopupUIPrefab;
    Platform::Engine::Node* popupRoot = nullptr;
    SceneLoader loadScene;
  };

  explicit MainMenuController(Parts parts);

  void Start() override;
  void OnDestroy() override;

  void OnNewGamePressed();
  void OnContinuePressed();
  // Opens the board of today (UTC).
  void OnDailyPressed();
  void OnMyRecordPressed();
  void OnSettingPressed();
  void OnShopPressed();
  void OnSpinPressed();
  void OnChestPressed();
  // The back button: closes the topmost open popup as its own close button does; the welcome gift
  // and the chest, which wait for their own button, keep the key. False when no popup is open.
  bool CloseTopPopup();
  // The back button with nothing open: asks, and calls `quit` on yes.
  void AskToQuit(std::function<void()> quit);

  static bool HasSaveFile();
  static std::string SaveFilePath();

  void OnHighScoreUpdated(const HighScoreUpdatedSignal& signal);
  void UpdateRewardButton();
  void UpdateDailyButton();
  // What the daily button says about today: "Best 4,210" or "New board!", and the streak.
  static std::string DailyBestText(int best);
  static std::string DailyStreakText(int streak);

  const Parts& GetParts() const { return _p; }
  // None until the settings were opened once.
  SettingPopupUI* GetSettingPopupUI() const { return _p.settingPopupUI.IfBuilt(); }
  // Null until the wheel has been opened.
  SpinPopupUI* GetSpinPopupUI() const { return _p.spinPopupUI.IfBuilt(); }

 private:
  GameCore::Routine CheckFirstLaunch();
  void Load(const std::string& scene);

  Parts _p;
  GameCore::RoutineHandle _firstLaunch;
  // The coin store last opened; it destroys itself when closed.
  std::weak_ptr<Platform::Engine::Node> _shopIAP;
};

}  // namespace Tessel
