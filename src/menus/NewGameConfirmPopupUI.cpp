/*
 * Holds the caller's action from Show until the player answers: Yes closes the popup and runs it,
 * No drops it and closes the popup.
 */
#include "menus/NewGameConfirmPopupUI.h"

namespace Tessel {

NewGameConfirmPopupUI::NewGameConfirmPopupUI(Platform::Engine::Image* imgCover,
                                             Platform::Engine::Node* transformPanel,
                                             Platform::Engine::Button* buttonYes,
                                             Platform::Engine::Button* buttonNo)
    : BasePopupUI(imgCover, transformPanel) {
  if (buttonYes) buttonYes->onClick.AddListener([this] { OnYesPressed(); });
  if (buttonNo) buttonNo->onClick.AddListener([this] { OnNoPressed(); });
}

void NewGameConfirmPopupUI::Show(std::function<void()> onYes) {
  _onYes = std::move(onYes);
  BasePopupUI::Show();
}

void NewGameConfirmPopupUI::OnYesPressed() {
  Hide();
  // Once: a second press while the popup closes does nothing more.
  auto onYes = std::move(_onYes);
  // A moved-from std::function may still hold something, so it is emptied explicitly before the
  // action runs.
  _onYes = nullptr;
  if (onYes) onYes();
}

void NewGameConfirmPopupUI::OnNoPressed() {
  // Dropped first, so that a Yes pressed during the closing finds nothing to run.
  _onYes = nullptr;
  Hide();
}

}  // namespace Tessel
