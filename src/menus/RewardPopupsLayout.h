#pragma once

#include <memory>

#include "platform/engine/Node.h"
#include "rules/LevelConfig.h"
#include "ui/UIController.h"
#include "ui/UiLayout.h"

// The layout of the reward popups, shared by the main menu and the game scene. Each is built
// hidden under `root`.
namespace Tessel {

class WelcomeGiftPopupUI;
class StageRewardPopupUI;
class LevelUpChooseRewardPopupUI;
class LevelUpRewardPopupUI;

namespace RewardPopupsLayout {

// The coins fly from the gift to `coinTarget`, the picture of the screen's coin counter.
WelcomeGiftPopupUI* BuildWelcomeGift(UiLayout& l, Platform::Engine::Node* root,
                                     Platform::Engine::Image* coinTarget);
StageRewardPopupUI* BuildStageReward(UiLayout& l, Platform::Engine::Node* root);
LevelUpChooseRewardPopupUI* BuildChooseReward(UiLayout& l, Platform::Engine::Node* root);
LevelUpRewardPopupUI* BuildLevelUpReward(UiLayout& l, Platform::Engine::Node* root,
                                         Platform::Engine::Image* coinTarget,
                                         std::shared_ptr<const LevelConfig> levelConfig);

// The game scene's chest and random-gift popups, linked into the display; each is built the first
// time it is asked for.
void BuildForGame(Platform::Engine::Scene& scene, UIController& ui, const HudArt& art,
                  std::shared_ptr<const LevelConfig> levelConfig);

}  // namespace RewardPopupsLayout
}  // namespace Tessel
