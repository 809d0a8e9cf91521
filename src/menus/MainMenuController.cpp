#include "menus/MainMenuController.h"

#include <fmt/format.h>

#include "core/Locator.h"
#include "core/Runner.h"
#include "menus/MenuRecords.h"
#include "menus/NewGameConfirmPopupUI.h"
#include "menus/RecordPopupUI.h"
#include "menus/SpinPopupUI.h"
#include "persistence/DailyRecord.h"
#include "persistence/IDataSystem.h"
#include "persistence/MemCache.h"
#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/tween/Shortcuts.h"
#include "rules/DailyBoard.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "ui/BasePopupUI.h"
#include "ui/IAudioSystem.h"
#include "ui/LosePopupUI.h"
#include "ui/QuestionPopupUI.h"
#include "ui/SettingPopupUI.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/UiCommon.h"
#include "ui/WelcomeGiftPopupUI.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

namespace {
void SetShown(const std::vector<Eng::Text*>& labels, bool shown) {
  for (Eng::Text* t : labels) t->GetNode()->SetActive(shown);
}

template <typename F>
void Bind(Eng::Button* button, F f) {
  if (button) button->onClick.AddListener(std::move(f));
}
}  // namespace

MainMenuController::MainMenuController(Parts parts) : _p(std::move(parts)) {
  Bind(_p.buttonNewGame, [this] { OnNewGamePressed(); });
  Bind(_p.buttonContinue, [this] { OnContinuePressed(); });
  Bind(_p.buttonDaily, [this] { OnDailyPressed(); });
  Bind(_p.buttonMyRecord, [this] { OnMyRecordPressed(); });
  Bind(_p.buttonSetting, [this] { OnSettingPressed(); });
  Bind(_p.buttonShop, [this] { OnShopPressed(); });
  Bind(_p.buttonSpin, [this] { OnSpinPressed(); });
  Bind(_p.buttonChest, [this] { OnChestPressed(); });
}

void MainMenuController::Start() {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  if (_p.levelConfig) GameCore::Locator<LevelConfig>::Set(_p.levelConfig);
  if (user) {
    const auto problems = MenuRecords::Problems(*user);
    if (!problems.empty())
      Platform::Log::Warning("The player record is out of range: {}", fmt::join(problems, "; "));
  }
  if (_p.buttonContinue) _p.buttonContinue->interactable = HasSaveFile();
  if (_p.buttonMyRecord)
    _p.buttonMyRecord->interactable = user && !MenuRecords::ShownMatchRecords(*user, HasSaveFile()).empty();
  if (_p.stageRewardPopupUI) _p.stageRewardPopupUI->OnClose.Add([this] { UpdateRewardButton(); });
  UpdateRewardButton();
  UpdateDailyButton();
  OnHighScoreUpdated({});
  _firstLaunch = GameCore::Runner::StartRoutine(CheckFirstLaunch());
  if (auto audio = GameCore::Locator<IAudioSystem>::Instance()) audio->SetMusicVolume(1);
}

// The routine sleeps for half a second and then uses this object, so it must not outlive the menu.
void MainMenuController::OnDestroy() { GameCore::Runner::StopRoutine(_firstLaunch); }

void MainMenuController::Load(const std::string& scene) {
  if (_p.loadScene) _p.loadScene(scene);
}

bool MainMenuController::HasSaveFile() { return Platform::FileExists(SaveFilePath()); }

std::string MainMenuController::SaveFilePath() {
  return (Platform::DataFolder::Get() / SaveGameFormat::kFileName).string();
}

void MainMenuController::OnNewGamePressed() {
  if (!HasSaveFile() || !_p.newGameConfirmPopupUI) {
    Load("MainGame");
    return;
  }
  _p.newGameConfirmPopupUI->Show([this] {
    Platform::DeleteFile(SaveFilePath());
    Platform::DeleteFile(Platform::DataFolder::Get() / ReplayFormat::kFileName);
    Load("MainGame");
  });
}

void MainMenuController::OnContinuePressed() { Load("MainGame"); }

void MainMenuController::OnDailyPressed() {
  MemCache::Set(DailyBoard::kCacheKey,
                std::make_shared<DailyBoard::Request>(DailyBoard::Request{Platform::Clock::UtcDays()}),
                MemCache::kInfinity);
  Load("MainGame");
}

std::string MainMenuController::DailyBestText(int best) {
  return best > 0 ? "Best " + LosePopupUI::FormatN0(best) : "New board!";
}

std::string MainMenuController::DailyStreakText(int streak) {
  if (streak <= 0) return "Play to start a streak";
  return fmt::format("Streak: {} {}", streak, streak == 1 ? "day" : "days");
}

void MainMenuController::UpdateDailyButton() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  const DailyRecord* daily = system ? system->Get<DailyRecord>() : nullptr;
  const std::int64_t today = Platform::Clock::UtcDays();
  if (_p.textDailyBest) _p.textDailyBest->SetText(DailyBestText(daily ? daily->BestOf(today) : 0));
  if (_p.textDailyStreak) _p.textDailyStreak->SetText(DailyStreakText(daily ? daily->StreakOn(today) : 0));
}

void MainMenuController::OnMyRecordPressed() {
  if (_p.recordPopupUI) _p.recordPopupUI->Show();
}

void MainMenuController::OnSettingPressed() {
  if (_p.settingPopupUI) _p.settingPopupUI->Show();
}

void MainMenuController::OnShopPressed() {
  if (!_p.shopIAPPopupUIPrefab) return;
  BasePopupUI* popup = _p.shopIAPPopupUIPrefab(_p.popupRoot ? _p.popupRoot : GetNode());
  if (!popup) return;
  _shopIAP = popup->GetNode()->weak_from_this();
  popup->Show();
}

void MainMenuController::OnSpinPressed() {
  Eng::CanvasGroup* menu = _p.mainMenuCanvasGroup;
  // Once on its way to the wheel, the menu takes no touch until it is back.
  if (!menu || !menu->blocksRaycasts) return;
  if (!_p.spinPopupUI) return;
  // Touches are cut only after both checks above, or a menu without a wheel would stay locked.
  menu->blocksRaycasts = false;
  // Touches come back at the start of the fade in, so a press within that half second finds the
  // fade still running; two at once would pull the alpha both ways.
  Tw::Tweens::Kill(menu);
  SpinPopupUI* spin = _p.spinPopupUI;
  Tw::Fade(menu, 0.f, kFadeSeconds)->OnComplete([spin, menu] {
    spin->Show([menu] {
      Tw::Tweens::Kill(menu);
      menu->blocksRaycasts = true;
      Tw::Fade(menu, 1.f, kFadeSeconds);
    });
  });
}

void MainMenuController::OnChestPressed() {
  if (_p.stageRewardPopupUI) _p.stageRewardPopupUI->Show();
}

void MainMenuController::AskToQuit(std::function<void()> quit) {
  if (!_p.questionPopupUI) {
    if (quit) quit();
    return;
  }
  _p.questionPopupUI->Ask({"QUIT GAME?", "Your progress is saved.", "Yes", "No"}, std::move(quit));
}

bool MainMenuController::CloseTopPopup() {
  // Top first, as the popups are drawn.
  if (QuestionPopupUI* question = _p.questionPopupUI.IfBuilt(); question && question->IsOpen()) {
    question->OnNoPressed();
    return true;
  }
  if (auto node = _shopIAP.lock(); node && !node->IsDestroyed())
    if (auto* store = node->GetComponent<ShopIAPPopupUI>(); store && store->IsOpen()) {
      store->Close();
      return true;
    }
  // On its way to or from the wheel, the menu is not there to leave.
  if (_p.mainMenuCanvasGroup && !_p.mainMenuCanvasGroup->blocksRaycasts) {
    if (SpinPopupUI* spin = _p.spinPopupUI.IfBuilt(); spin && spin->IsOpen()) spin->Close();
    return true;
  }
  if (SettingPopupUI* settings = _p.settingPopupUI.IfBuilt(); settings && settings->CloseTopPopup())
    return true;
  auto open = [](const BasePopupUI* popup) { return popup && popup->IsOpen(); };
  if (open(_p.welcomeGiftPopupUI) || open(_p.stageRewardPopupUI)) return true;
  if (open(_p.recordPopupUI)) {
    _p.recordPopupUI->Hide();
    return true;
  }
  if (open(_p.newGameConfirmPopupUI)) {
    _p.newGameConfirmPopupUI->OnNoPressed();
    return true;
  }
  return false;
}

void MainMenuController::OnHighScoreUpdated(const HighScoreUpdatedSignal&) {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  if (_p.textHighScore) _p.textHighScore->SetText(std::to_string(user ? user->highscore : 0));
}

void MainMenuController::UpdateRewardButton() {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  // A record whose chest stage cannot be trusted offers no chest rather than a wrong one.
  if (!user || !_p.levelConfig || !MenuRecords::IsRewardStageValid(*user)) {
    SetShown(_p.textRewardLevels, false);
    SetShown(_p.textRewardCompletes, false);
    SetShown(_p.textRewardOpens, false);
    if (_p.buttonChest) _p.buttonChest->interactable = false;
    return;
  }
  const LevelRewardConfig next = _p.levelConfig->GetNextReward(user->lastReceivedRewardStage);
  // With the next chest at stage 9, a maxStage of 8 shows "Stage 10" and the hint to reach it; a
  // maxStage of 9 shows the invitation instead.
  const bool ahead = user->maxStage < next.stage;
  SetShown(_p.textRewardLevels, ahead);
  SetShown(_p.textRewardCompletes, ahead);
  SetShown(_p.textRewardOpens, !ahead);
  if (ahead) {
    // Stages are counted from 1 on screen, as the match's display counts them.
    UiCommon::SetTexts(_p.textRewardLevels, fmt::format("Stage {}", next.stage + 1));
    if (_p.buttonChest) _p.buttonChest->interactable = false;
  }
}

// The record is read after the wait, not before, so the gift is judged by its state at that
// moment. The flag is only checked here, not set.
GameCore::Routine MainMenuController::CheckFirstLaunch() {
  co_await GameCore::WaitForSeconds(kFirstLaunchDelay);
  const UserData* user = UiCommon::PlayerRecordOrNull();
  if (user && !user->receiveWelcomeGift && _p.welcomeGiftPopupUI && _p.levelConfig)
    _p.welcomeGiftPopupUI->Show(_p.levelConfig->welcomeGiftCoin);
}

}  // namespace Tessel
