#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

// Asks for a store rating once a new stage is set up. Made fresh each time; destroys itself when closed.
class RatePopupUI final : public BasePopupUI {
 public:
  static constexpr float kRateCoverAlpha = 0.4f;

  RatePopupUI(Platform::Engine::Image* imgCover, Platform::Engine::Node* transformPanel,
              Platform::Engine::Button* buttonRate, Platform::Engine::Button* buttonLater);

  // Notes the stage reached (in memory) and asks the rating rule whether the prompt is due.
  static bool IsDue(int stage);
  // The store's rating page; empty without a data system.
  static std::string RateUrl();

  // Rated: saved, the rating page opens, closed.
  void OnRate();
  // Waived for this version: saved, closed.
  void OnLater();

 protected:
  void OnHidden() override;

 private:
  void Close();
};

}  // namespace Tessel
