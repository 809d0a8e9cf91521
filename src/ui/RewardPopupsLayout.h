#pragma once

#include <memory>

#include "platform/engine/Node.h"
#include "platform/random/Random.h"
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

// Pieces the popups share. A cover over the whole of `node`, clear until shown.
Platform::Engine::Image* Cover(UiLayout& l, Platform::Engine::Node* node);
// A panel of w x h centred `y` units above the middle of `node`.
Platform::Engine::Node* PanelAt(UiLayout& l, Platform::Engine::Node* node, float w, float h, float y = 40);
Platform::Engine::Text* Title(UiLayout& l, Platform::Engine::Node* panel, const char* text,
                              Platform::Color rim);
// A counter at `x` along the top of `parent`: an interface image and a number on a pill.
Platform::Engine::Node* Counter(UiLayout& l, Platform::Engine::Node* parent, const char* name,
                                const char* icon, float x, Platform::Engine::Image** iconImage,
                                Platform::Engine::Text** label);
// A wide button centred `y` units above the bottom edge of `panel`.
Platform::Engine::Button* BottomButton(UiLayout& l, Platform::Engine::Node* panel, const char* name,
                                       const char* sound, Platform::Color fill, Platform::Color rim,
                                       const char* text, float y);
// The layout's close button, at `pos` from the top-right corner of `parent`, with a touch target of
// kCloseTouch units around it: a fingertip on a small phone.
inline constexpr float kCloseTouch = 150;
Platform::Engine::Button* CloseButton(UiLayout& l, Platform::Engine::Node* parent, Platform::Vector2 pos);
// A small badge at the left end of a button that says it plays an advertisement.
void AdBadge(UiLayout& l, Platform::Engine::Node* button, const char* caption);

// The coins fly from the gift to `coinTarget`, the picture of the screen's coin counter.
WelcomeGiftPopupUI* BuildWelcomeGift(UiLayout& l, Platform::Engine::Node* root,
                                     Platform::Engine::Image* coinTarget);
StageRewardPopupUI* BuildStageReward(UiLayout& l, Platform::Engine::Node* root);
LevelUpChooseRewardPopupUI* BuildChooseReward(UiLayout& l, Platform::Engine::Node* root);
// `random` draws the gift's coins.
LevelUpRewardPopupUI* BuildLevelUpReward(UiLayout& l, Platform::Engine::Node* root,
                                         Platform::Engine::Image* coinTarget,
                                         std::shared_ptr<const LevelConfig> levelConfig,
                                         std::shared_ptr<Platform::IRandom> random);

// The game scene's chest and random-gift popups, linked into the display; each is built the first
// time it is asked for. `giftRandom` draws the random gift's coins.
void BuildForGame(Platform::Engine::Scene& scene, UIController& ui, const HudArt& art,
                  std::shared_ptr<const LevelConfig> levelConfig,
                  std::shared_ptr<Platform::IRandom> giftRandom);

}  // namespace RewardPopupsLayout
}  // namespace Tessel
