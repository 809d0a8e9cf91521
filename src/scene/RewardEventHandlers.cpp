#include "scene/RewardEventHandlers.h"

#include "platform/tween/Shortcuts.h"
#include "scene/BoardPresentation.h"
#include "scene/MainGameController.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

void RewardButtons::FlyIn(UIController* ui, Eng::Button* button) {
  if (!ui || !button || !ui->giftMarkerIn || !ui->giftMarkerOut) return;
  Eng::Node* n = button->GetNode();
  Tw::Tweens::Kill(n);
  n->SetActive(true);
  n->SetLocalRotation(0);
  n->SetPosition(ui->giftMarkerOut->Position());
  auto seq = Tw::Tweens::NewSequence();
  seq->Append(Tw::Move(n, ui->giftMarkerIn->Position(), kFlySeconds));
  for (int i = 0; i < kSwings; ++i) {
    seq->Append(Tw::Rotate(n, -15, kSwingSeconds));
    seq->Append(Tw::Rotate(n, 15, kSwingSeconds));
  }
  seq->Append(Tw::Move(n, ui->giftMarkerOut->Position(), kFlySeconds));
  seq->AppendCallback([n] {
    n->SetLocalRotation(0);
    n->SetActive(false);
  });
  seq->SetTarget(n).SetLifeGuard(std::weak_ptr<const void>(n->weak_from_this()));
  seq->Play();
}

void RewardButtons::FlyInWhenSeen(MainGameSharedData& data, Eng::Button* button) {
  UIController* ui = data.uiController;
  if (!ui) return;
  MainGameSharedData* shared = &data;
  // Under a popup, a tutorial or a board still moving the button would pass unseen; its 9 s start
  // when the player can see them.
  ui->WhenNoPopup(
      [shared] {
        return shared->isInTutorial || shared->lockTouch ||
               (shared->animController && shared->animController->IsPlaying());
      },
      [ui, button] { FlyIn(ui, button); });
}

void ShowChestEventHandler::Handle(const ShowChestEvent&) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  if (!ui) return;
  MainGameSharedData* shared = &data;
  auto seq = Tw::Tweens::NewSequence();
  seq->AppendCallback([shared, ui] { RewardButtons::FlyInWhenSeen(*shared, ui->buttonStageReward); });
  GameUtils::EnqueueAnimation(data, seq);
}

void ShowRandomGiftEventHandler::Handle(const ShowRandomGiftEvent&) {
  MainGameSharedData& data = *Data();
  if (UIController* ui = data.uiController) RewardButtons::FlyInWhenSeen(data, ui->buttonRandomGift);
}

void RegisterRewardHandlers() {
  MainGameController::SetEventHandler<ShowChestEventHandler>(EventHandlerSlot::ShowChest);
  MainGameController::SetEventHandler<ShowRandomGiftEventHandler>(EventHandlerSlot::ShowRandomGift);
}

}  // namespace Tessel
