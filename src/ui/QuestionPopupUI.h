#pragma once

#include <functional>
#include <string>

#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

class UiLayout;

// A yes-or-no question asked before something that cannot be undone: leaving a lost run, quitting
// the game. "No" and the back button leave everything as it was.
class QuestionPopupUI final : public BasePopupUI {
 public:
  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Text* textTitle = nullptr;
    Platform::Engine::Text* textInfo = nullptr;
    Platform::Engine::Button* buttonYes = nullptr;
    Platform::Engine::Button* buttonNo = nullptr;
    Platform::Engine::Text* textYes = nullptr;
    Platform::Engine::Text* textNo = nullptr;
  };

  struct Question {
    std::string title, info, yes, no;
  };

  // A hidden popup filling `root`, drawn above its earlier siblings.
  static QuestionPopupUI* Build(UiLayout& l, Platform::Engine::Node* root);

  explicit QuestionPopupUI(Parts parts);

  void Ask(const Question& question, std::function<void()> onYes);
  void OnYesPressed();
  void OnNoPressed();

  const Parts& GetParts() const { return _p; }

 private:
  using BasePopupUI::Show;
  Parts _p;
  std::function<void()> _onYes;
};

}  // namespace Tessel
