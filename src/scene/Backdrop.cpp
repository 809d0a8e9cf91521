#include "scene/Backdrop.h"

#include "platform/engine/Components.h"
#include "scene/CameraAutoSize.h"
#include "ui/ArtSprites.h"

namespace Tessel::GameScenes {

namespace Eng = Platform::Engine;

namespace {

constexpr Platform::Color kSkyColor{0.55f, 0.72f, 0.98f, 1};

}  // namespace

Eng::Node* AddBackdrop(Eng::Engine& engine, const Platform::Art::UiArt* ui) {
  engine.MainCamera().background = kSkyColor;
  Eng::Node* node = engine.CreateNode("Background");
  auto* sprite = node->AddComponent<Eng::SpriteRenderer>();
  sprite->sortingOrder = -100;
  if (ui)
    if (const auto* image = ui->Find("background")) sprite->sprite = ArtSprites::Get(*image);
  if (sprite->sprite && sprite->sprite->texture) sprite->sprite->texture->filtered = true;
  node->AddComponent<GameCore::SpriteBackgroundEnvelop>()->Envelop();
  return node;
}

}  // namespace Tessel::GameScenes
