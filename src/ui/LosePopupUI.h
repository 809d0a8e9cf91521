#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace Tessel {

// The lost-stage popup: continue once for free per player record, afterwards for coins, or close
// and go back to the main menu.
class LosePopupUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.5f;
  static constexpr const char* kMenuScene = "MainMenu";

  struct Parts {
    Platform::Engine::Image* imgFree = nullptr;
    std::vector<Platform::Engine::Text*> textScores;
    std::vector<Platform::Engine::Text*> textTarget;
    Platform::Engine::Button* buttonContinueFree = nullptr;
    Platform::Engine::Button* buttonContinuePrice = nullptr;
    std::vector<Platform::Engine::Text*> textPrices;
    Platform::Engine::Button* buttonClose = nullptr;
  };
  // Wires the three buttons.
  explicit LosePopupUI(Parts parts);

  // The paid continue costs 2 coins on the first stage (index 0) and 2 more on each later one.
  static int PriceFor(int stage) { return 2 * stage + 2; }
  // "N0": thousands separated by ",", no decimals.
  static std::string FormatN0(long long value);

  // `onDecline` runs when the player closes the popup and so gives the continue up.
  void Show(int score, int target, int stage, std::function<void()> onContinue,
            std::function<void()> onDecline = nullptr);
  void OnClose();
  // Shown and not yet closing.
  bool IsOpen() const;
  void OnContinueFree();
  void OnContinuePrice();

  int price = 0;

  const Parts& GetParts() const { return _p; }

 private:
  // Scales out, then hides; `then` runs when hidden.
  void Close(std::function<void()> then);

  Parts _p;
  std::function<void()> _onContinue, _onDecline;
  bool _closing = false;
};

}  // namespace Tessel
