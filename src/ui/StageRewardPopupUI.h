#pragma once

#include <array>
#include <vector>

#include "core/Callback.h"
#include "platform/engine/Components.h"
#include "rules/LevelConfig.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

// One line of the chest's contents.
class StageRewardItemUI final : public Platform::Engine::Component {
 public:
  explicit StageRewardItemUI(std::vector<Platform::Engine::Text*> texts) : _texts(std::move(texts)) {}
  void SetValue(int value);

 private:
  std::vector<Platform::Engine::Text*> _texts;
};

// The stage-reward chest: opens, lets its rows fly out, then credits coins, change-colour and
// rocket powerups and flies their icons to the counters. A row of nothing is left out, and so are
// the row and the counter of a powerup still locked (its share is credited all the same).
class StageRewardPopupUI final : public BasePopupUI {
 public:
  static constexpr int kRows = 3;  // coins, change colour, rocket

  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    // The canvas groups of the coin counter and the two powerup counters.
    Platform::Engine::CanvasGroup* bankrollUI = nullptr;
    Platform::Engine::CanvasGroup* widgetChangeColor = nullptr;
    Platform::Engine::CanvasGroup* widgetRocket = nullptr;
    Platform::Engine::Image* imgChestOpen = nullptr;
    Platform::Engine::Image* imgChestClose = nullptr;
    Platform::Engine::Button* buttonOpen = nullptr;
    Platform::Engine::Button* buttonClaim = nullptr;
    std::array<StageRewardItemUI*, kRows> items{};
    Platform::Engine::Node* markerIn = nullptr;
    std::array<Platform::Engine::Node*, kRows> markerOuts{};
    Platform::Engine::Image* imgIconCoin = nullptr;
    Platform::Engine::Image* imgIconChangeColor = nullptr;
    Platform::Engine::Image* imgIconRocket = nullptr;
    Platform::Engine::Node* targetCoin = nullptr;
    Platform::Engine::Node* targetChangeColor = nullptr;
    Platform::Engine::Node* targetRocket = nullptr;
  };

  explicit StageRewardPopupUI(Parts parts);

  // Runs when the popup starts to hide.
  GameCore::Callback<> OnClose;

  // Shows the next chest of the registered level tuning after the player record's last one.
  void Show() override;
  void OnOpenPressed();
  void OnClaimRequest();
  void Hide() override;

  const Parts& GetParts() const { return _p; }
  const LevelRewardConfig& RewardConfig() const { return _rewardConfig; }
  // Whether row i is part of this chest: it gives something, of a powerup the player has.
  bool RowShown(std::size_t i) const { return _rowShown[i]; }

 private:
  void FlyIcon(std::size_t row, const Platform::Engine::Image* icon, Platform::Engine::Node* target,
               std::function<void()> onArrive);
  std::vector<Platform::Engine::CanvasGroup*> Counters() const;
  // The counters shown side by side in the middle, however many of them there are.
  void CentreCounters();

  Parts _p;
  LevelRewardConfig _rewardConfig;
  std::array<bool, kRows> _rowShown{};
  std::vector<float> _counterXs;
  bool _hasReward = false;
  bool _opened = false;
};

}  // namespace Tessel
