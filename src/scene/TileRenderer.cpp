#include "scene/TileRenderer.h"

#include "ui/ArtSprites.h"

namespace Tessel {

namespace Eng = Platform::Engine;

void TileRenderer::SetSprite(const Platform::Art::ArtImage& spr, const Platform::Art::ArtImage& selectedSpr,
                             bool selected) {
  // The density goes into the sprite lookup, so a later change of pixelsPerUnit shows only after
  // the next SetSprite.
  if (_sprRenderer) _sprRenderer->sprite = ArtSprites::Get(spr, pixelsPerUnit);
  if (_sprSelected) _sprSelected->sprite = ArtSprites::Get(selectedSpr, pixelsPerUnit);
  SetSelecting(selected);
}

void TileRenderer::SetSelecting(bool selecting) {
  if (_sprSelected && _sprSelected->GetNode()) _sprSelected->GetNode()->SetActive(selecting);
}

bool TileRenderer::Selecting() const {
  return _sprSelected && _sprSelected->GetNode() && _sprSelected->GetNode()->ActiveSelf();
}

void TileRenderer::SetSortingOrder(int order) {
  if (_sprRenderer) _sprRenderer->sortingOrder = order;
  if (_sprSelected) _sprSelected->sortingOrder = order;
}

TileRenderer* TileRenderer::Create(Eng::Node* parent, const std::string& name, float pixelsPerUnit) {
  Eng::Node* node = parent->GetScene()->CreateNode(name, parent);
  auto* view = node->AddComponent<TileRenderer>();
  view->pixelsPerUnit = pixelsPerUnit;
  view->_sprRenderer = node->AddComponent<Eng::SpriteRenderer>();
  Eng::Node* overlay = parent->GetScene()->CreateNode("Selected", node);
  view->_sprSelected = overlay->AddComponent<Eng::SpriteRenderer>();
  // The overlay starts inactive, so Selecting() is false until SetSelecting(true) or a SetSprite
  // with selected set.
  overlay->SetActive(false);
  return view;
}

}  // namespace Tessel
