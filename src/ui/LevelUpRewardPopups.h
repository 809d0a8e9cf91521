#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "persistence/UserData.h"
#include "platform/engine/Components.h"
#include "platform/random/Random.h"
#include "rules/LevelConfig.h"

// The random gift: a popup of gift boxes to pick from, then the popup that pays a drawn coin
// amount, or twice that after a rewarded advertisement.
namespace Tessel {

class LevelUpChooseRewardPopupUI final : public Platform::Engine::Component {
 public:
  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    // Each gift box: its canvas group, and a button on the same node.
    std::vector<Platform::Engine::CanvasGroup*> gifts;
    std::vector<Platform::Engine::Text*> texts;
  };

  explicit LevelUpChooseRewardPopupUI(Parts parts);

  void Show(std::function<void()> onGiftSelected);
  // Whichever box was pressed.
  void OnGiftPressed();

  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
  std::function<void()> _onGiftSelected;
};

class LevelUpRewardPopupUI final : public Platform::Engine::Component {
 public:
  static constexpr int kCoins = 4;
  static constexpr float kCoinInterval = 0.15f;
  static constexpr float kFlightSeconds = 1;
  // Every fifth advertisement-doubled gift pays the maximum.
  static constexpr int kMaxStep = UserData::kMaxRandomStep;

  struct Parts {
    Platform::Engine::Image* imgCover = nullptr;
    Platform::Engine::Node* transformPanel = nullptr;
    Platform::Engine::Slider* sliderProgress = nullptr;
    std::vector<Platform::Engine::Text*> textTopCoins, textCoins, textMaxCoins, textX2Coins;
    Platform::Engine::Button* buttonX1 = nullptr;
    Platform::Engine::Button* buttonX2 = nullptr;
    Platform::Engine::Image* imageCoin = nullptr;
    Platform::Engine::Image* imageCoinX2 = nullptr;
    Platform::Engine::Node* imageTargetCoin = nullptr;
  };

  // `random` draws the gift's coins.
  LevelUpRewardPopupUI(Parts parts, std::shared_ptr<const LevelConfig> levelConfig,
                       std::shared_ptr<Platform::IRandom> random);

  void Show();
  void OnReceiveReward();
  void OnReceiveX2Reward();
  void Hide();

  int RandomCoin() const { return _randomCoin; }
  const Parts& GetParts() const { return _p; }

 private:
  void OnRewardedAdsCompleted();
  void FlyCoins(const Platform::Engine::Image* coin, float scale);
  void SetButtons(bool interactable);

  Parts _p;
  std::shared_ptr<const LevelConfig> _levelConfig;
  std::shared_ptr<Platform::IRandom> _random;
  int _randomCoin = 0;
  // Set once this showing has paid.
  bool _paid = false;
  // Tells a late advertisement callback that the popup is gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Tessel
