#pragma once

#include "platform/engine/Node.h"
#include "ui/PopupConfig.h"
#include "ui/UIController.h"

// The four popups of the game scene (lost stage, powerup shop, powerup unlock, tutorial tip): their
// layout.
namespace Tessel::InGamePopups {

// Links the four popups into `ui`, each built hidden under the display's popup layer the first time
// it is asked for. Pictures come from `art.ui`; missing ones leave plain shapes.
void Build(Platform::Engine::Scene& scene, UIController& ui, const HudArt& art, const PopupConfig& config);

}  // namespace Tessel::InGamePopups
