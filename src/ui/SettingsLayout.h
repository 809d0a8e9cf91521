#pragma once

#include "platform/engine/Node.h"
#include "ui/UIController.h"

// The layout of the settings popup, the theme popup and the rating prompt.
namespace Tessel {
class SettingPopupUI;
class ThemePopupUI;
class RatePopupUI;
}  // namespace Tessel

namespace Tessel::SettingsLayout {

// Hidden, under `parent`. `withMainMenu` adds the button back to the main menu (the game scene's popup).
SettingPopupUI* BuildSettings(Platform::Engine::Scene& scene, Platform::Engine::Node* parent,
                              const HudArt& art, bool withMainMenu);
// Hidden, under `parent`, one cell per theme of `art.tiles`.
ThemePopupUI* BuildThemes(Platform::Engine::Scene& scene, Platform::Engine::Node* parent, const HudArt& art);
// Not yet shown, under `parent`.
RatePopupUI* BuildRate(Platform::Engine::Scene& scene, Platform::Engine::Node* parent, const HudArt& art);

// Gives the display the settings popup (made on the first press of the menu button) and the
// rating template. `art` must outlive the scene.
void AttachToDisplay(Platform::Engine::Scene& scene, UIController& ui, const HudArt& art);

}  // namespace Tessel::SettingsLayout
