#include "ui/UIController.h"

#include <algorithm>

#include "core/SignalHub.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/tween/Shortcuts.h"
#include "ui/BasePopupUI.h"
#include "ui/DailyResultPopupUI.h"
#include "ui/LevelUpRewardPopups.h"
#include "ui/LosePopupUI.h"
#include "ui/PresentationSignals.h"
#include "ui/QuestionPopupUI.h"
#include "ui/RatePopupUI.h"
#include "ui/SettingPopupUI.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/ShopPopupUI.h"
#include "ui/StageRewardPopupUI.h"
#include "ui/TutorialTipPopupUI.h"
#include "ui/UiCommon.h"
#include "ui/UnlockItemPopupUI.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

void UIController::Start() {
  RefreshHighScore();
  if (!_bound) {
    GameCore::SignalHub::Bind(
        GameCore::SignalHandler<HighScoreUpdatedSignal>::From<&UIController::OnHighScoreUpdated>(this),
        false);
    _bound = true;
  }
}

void UIController::OnDestroy() {
  if (!_bound) return;
  GameCore::SignalHub::Unbind(
      GameCore::SignalHandler<HighScoreUpdatedSignal>::From<&UIController::OnHighScoreUpdated>(this));
  _bound = false;
}

void UIController::RefreshHighScore() {
  const UserData* user = UiCommon::PlayerRecordOrNull();
  const int best = _ownBest ? *_ownBest : user ? user->highscore : 0;
  if (best > _expectedScore) _bestToBeat = best;
  ShowBest();
}

void UIController::UseBest(int best) {
  _ownBest = best;
  RefreshHighScore();
}

void UIController::ShowBest() {
  if (textHighScore) textHighScore->SetText(std::to_string(std::max(_bestToBeat, _shownScore)));
}

void UIController::ShowScore(int score, bool counting) {
  _shownScore = score;
  _expectedScore = std::max(_expectedScore, score);
  if (textScore) textScore->SetText(std::to_string(score));
  ShowProgress();
  // A first match has no best to beat: its every pop would be one.
  const bool passed = _bestToBeat > 0 && (counting ? score > _bestToBeat : score >= _bestToBeat);
  if (passed && !_newBestCelebrated) {
    _newBestCelebrated = true;
    if (counting) PlayNewBest();
  }
  ShowBest();
}

void UIController::ExpectScore(int total) { _expectedScore = std::max(_expectedScore, total); }

void UIController::ShowTarget(int target) {
  _target = target;
  if (textTarget) textTarget->SetText(std::to_string(target));
  ShowProgress();
}

void UIController::ShowProgress() {
  if (targetBar)
    targetBar->SetProgress(_target > 0 ? static_cast<float>(_shownScore) / static_cast<float>(_target) : 0);
}

void UIController::PlayNewBest() {
  SignalHub::Fire(NewBestSignal{});
  if (textHighScore) UiCommon::Bounce(textHighScore->GetNode(), 1.3f, 0.12f, 0.25f);
  if (!textNewBest) return;
  Eng::Node* n = textNewBest->GetNode();
  Tw::Tweens::Kill(n);
  Tw::Tweens::Kill(textNewBest);
  textNewBest->SetAlpha(1);
  n->SetLocalScale({0, 0, 0});
  n->SetActive(true);
  auto seq = Tw::Tweens::NewSequence();
  auto in = Tw::Scale(n, 1.f, 0.35f);
  in->SetEase(Tw::Ease::OutBack);
  seq->Append(in);
  seq->AppendInterval(kNewBestSeconds - 0.35f - 0.3f);
  seq->Append(Tw::Fade(textNewBest, 0.f, 0.3f));
  seq->AppendCallback([n] { n->SetActive(false); });
  seq->SetTarget(n).SetLifeGuard(n->weak_from_this());
  seq->Play();
}

void UIController::OnHighScoreUpdated(const HighScoreUpdatedSignal&) { RefreshHighScore(); }

PowerupCellUI* UIController::GetPowerupCellUI(PowerupType type) const {
  switch (type) {
    case PowerupType::ChangeColor:
      return powerupChangeColor;
    case PowerupType::Shuffle:
      return powerupShuffle;
    case PowerupType::Rocket:
      return powerupRocket;
    case PowerupType::Bomb:
      return powerupBomb;
    default:
      return nullptr;
  }
}

void UIController::ShowCover(float time) {
  if (!imgCover) return;
  // A hide still running would switch the cover off when it ends.
  Tw::Tweens::Kill(imgCover);
  imgCover->raycastTarget = true;
  imgCover->GetNode()->SetActive(true);
  imgCover->color = {0, 0, 0, 0};
  Tw::Fade(imgCover, kCoverAlpha, time);
}

void UIController::HideCover(float time) {
  if (!imgCover) return;
  Tw::Tweens::Kill(imgCover);
  Platform::Engine::Image* cover = imgCover;
  // Held where it is, never brought back up: a disarm may already be fading it out.
  Tw::Fade(imgCover, std::min(imgCover->color.a, kCoverAlpha), time)->OnComplete([cover] {
    cover->GetNode()->SetActive(false);
    cover->raycastTarget = false;
  });
}

bool UIController::IsPopupOpen() const {
  auto shown = [](const Platform::Engine::Component* popup) {
    return popup && popup->GetNode()->ActiveInHierarchy();
  };
  auto made = [](const std::weak_ptr<Platform::Engine::Node>& popup) {
    auto node = popup.lock();
    return node && !node->IsDestroyed() && node->ActiveInHierarchy();
  };
  return made(_ratePrompt) || made(_shopIAP) || shown(settingPopupUI.IfBuilt()) ||
         shown(unlockItemPopupUI.IfBuilt()) || shown(tutorialTipPopupUI.IfBuilt()) ||
         shown(shopPopupUI.IfBuilt()) || shown(losePopupUI.IfBuilt()) ||
         shown(levelUpChooseRewardPopupUI.IfBuilt()) || shown(levelUpRewardPopupUI.IfBuilt()) ||
         shown(stageRewardPopupUI.IfBuilt()) || shown(dailyResultPopupUI.IfBuilt());
}

namespace {
GameCore::Routine RunWhen(std::function<bool()> clear, std::function<void()> then) {
  co_await GameCore::WaitUntil(std::move(clear));
  then();
}
}  // namespace

void UIController::WhenNoPopup(std::function<bool()> busy, std::function<void()> then) {
  if (!then) return;
  auto clear = [this, busy = std::move(busy)] { return !IsPopupOpen() && !(busy && busy()); };
  if (clear()) {
    then();
    return;
  }
  _waits.Start(RunWhen(std::move(clear), std::move(then)));
}

bool UIController::CloseTopPopup() {
  // Top first, as the popups are drawn: a question over everything, then the rating prompt, the
  // coin store over the powerup shop. Back answers a question "no" and the prompt "later".
  if (auto* question = questionPopupUI.IfBuilt(); question && question->IsOpen()) {
    question->OnNoPressed();
    return true;
  }
  if (auto node = _ratePrompt.lock(); node && !node->IsDestroyed())
    if (auto* rate = node->GetComponent<RatePopupUI>(); rate && rate->IsOpen()) {
      rate->OnLater();
      return true;
    }
  if (auto node = _shopIAP.lock(); node && !node->IsDestroyed())
    if (auto* store = node->GetComponent<ShopIAPPopupUI>(); store && store->IsOpen()) {
      store->Close();
      return true;
    }
  if (auto* settings = settingPopupUI.IfBuilt(); settings && settings->CloseTopPopup()) return true;
  if (auto* unlock = unlockItemPopupUI.IfBuilt(); unlock && unlock->IsOpen()) {
    unlock->Hide();
    return true;
  }
  if (auto* shop = shopPopupUI.IfBuilt(); shop && shop->IsOpen()) {
    shop->OnClose();
    return true;
  }
  if (auto* daily = dailyResultPopupUI.IfBuilt(); daily && daily->IsOpen()) {
    daily->OnMenuPressed();
    return true;
  }
  if (auto* lose = losePopupUI.IfBuilt(); lose && lose->IsOpen()) {
    // The continue would be gone for good: the key alone never ends the run.
    if (!questionPopupUI) {
      lose->OnClose();
      return true;
    }
    const UserData* user = UiCommon::PlayerRecordOrNull();
    const bool freeLeft = user && !user->useFreeContinue;
    questionPopupUI->Ask(
        {"END THIS RUN?",
         freeLeft ? "Your free continue will be lost." : "This match cannot be continued later.", "Yes",
         "No"},
        [lose] {
          if (lose->IsOpen()) lose->OnClose();
        });
    return true;
  }
  auto shown = [](const Platform::Engine::Component* popup) {
    return popup && popup->GetNode()->ActiveSelf();
  };
  if (shown(levelUpRewardPopupUI.IfBuilt()) || shown(levelUpChooseRewardPopupUI.IfBuilt())) return true;
  if (auto* chest = stageRewardPopupUI.IfBuilt(); chest && chest->IsOpen()) return true;
  return false;
}

void UIController::OpenShopUI(PowerupType type) {
  if (!shopPopupUI) {
    // Without a shop nothing would hide the cover again.
    Platform::Log::Warning("The powerup shop is not part of this scene (powerup {})", static_cast<int>(type));
    return;
  }
  ShowCover(0.5f);
  shopPopupUI->Show(
      type, [this] { HideCover(0.5f); }, [this] { ShowShopIAP(); });
}

void UIController::ShowShopIAP() {
  if (!shopIAPPopupUIPrefab) {
    Platform::Log::Warning("The coin store is not part of this scene");
    return;
  }
  BasePopupUI* popup = shopIAPPopupUIPrefab(popupRoot ? popupRoot : GetNode());
  if (!popup) return;
  _shopIAP = popup->GetNode()->weak_from_this();
  popup->Show();
}

void UIController::ShowRatePrompt() {
  if (!rateMeDialog) return;
  BasePopupUI* popup = rateMeDialog(popupRoot ? popupRoot : GetNode());
  if (!popup) return;
  _ratePrompt = popup->GetNode()->weak_from_this();
  popup->Show();
}

void UIController::OnMainMenuPressed() {
  GameCore::SignalHub::Fire(PauseGameSignal{});
  if (!settingPopupUI) {
    // Without the settings popup the menu button leads straight back to the main menu; the match
    // is saved after every turn, so nothing is lost.
    if (auto* engine = Platform::Engine::Engine::Current()) engine->LoadScene("MainMenu");
    return;
  }
  settingPopupUI->Show();
}

// The floating buttons stop where they are pressed and make way for their popup.
namespace {
void Land(Platform::Engine::Button* button) {
  if (!button) return;
  Tw::Tweens::Kill(button->GetNode());
  button->GetNode()->SetLocalRotation(0);
  button->GetNode()->SetActive(false);
}
}  // namespace

void UIController::OnLevelupRewardPressed() {
  if (!levelUpChooseRewardPopupUI) {
    Platform::Log::Warning("The random gift is not part of this scene");
    return;
  }
  Land(buttonRandomGift);
  levelUpChooseRewardPopupUI->Show([this] {
    if (levelUpRewardPopupUI) levelUpRewardPopupUI->Show();
  });
}

void UIController::OnChestRewardPressed() {
  if (!stageRewardPopupUI) {
    Platform::Log::Warning("The stage chest is not part of this scene");
    return;
  }
  Land(buttonStageReward);
  stageRewardPopupUI->Show();
}

}  // namespace Tessel
