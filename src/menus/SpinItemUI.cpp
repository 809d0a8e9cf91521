/*
 * Puts a prize's icon and quantity onto its segment, skipping the icon without an image.
 */
#include "menus/SpinItemUI.h"

#include "ui/UiCommon.h"

namespace Tessel {

void SpinItemUI::SetSprite(Platform::Engine::SpritePtr sprite) {
  if (_img) _img->sprite = std::move(sprite);
}

void SpinItemUI::SetText(const std::string& text) { UiCommon::SetTexts(_texts, text); }

}  // namespace Tessel
