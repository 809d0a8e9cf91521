#pragma once

#include <functional>

#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

// Asks before a new match throws the stored one away.
class NewGameConfirmPopupUI final : public BasePopupUI {
 public:
  NewGameConfirmPopupUI(Platform::Engine::Image* imgCover, Platform::Engine::Node* transformPanel,
                        Platform::Engine::Button* buttonYes, Platform::Engine::Button* buttonNo);

  void Show(std::function<void()> onYes);
  void OnYesPressed();
  void OnNoPressed();

 private:
  using BasePopupUI::Show;
  std::function<void()> _onYes;
};

}  // namespace Tessel
