#include "ui/UiCommon.h"

#include "core/Locator.h"
#include "persistence/IDataSystem.h"
#include "scene/ArtSprites.h"

namespace Tessel::UiCommon {

UserData* PlayerRecordOrNull() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<UserData>() : nullptr;
}

Platform::Engine::SpritePtr SpriteOf(const Platform::Art::ArtImage& image) { return ArtSprites::Get(image); }

void SetTexts(const std::vector<Platform::Engine::Text*>& labels, const std::string& text) {
  for (auto* label : labels)
    if (label) label->SetText(text);
}

}  // namespace Tessel::UiCommon
