#pragma once

#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"
#include "rules/Tile.h"

namespace Tessel {

// The view of one tile: its colour image and, on a child, the selection overlay.
class TileRenderer final : public Platform::Engine::Component {
 public:
  Platform::Engine::SpriteRenderer* _sprRenderer = nullptr;
  Platform::Engine::SpriteRenderer* _sprSelected = nullptr;
  // Density of the tile images (tile art may be drawn at the screen's own size).
  float pixelsPerUnit = 100;

  const TileRef& Tile() const { return _tile; }
  void SetTile(TileRef tile) { _tile = std::move(tile); }

  void SetSprite(const Platform::Art::ArtImage& spr, const Platform::Art::ArtImage& selectedSpr,
                 bool selected);
  void SetSelecting(bool selecting);
  bool Selecting() const;
  void SetSortingOrder(int order);

  // A view on a new node under `parent`: the template every tile view is made from.
  static TileRenderer* Create(Platform::Engine::Node* parent, const std::string& name,
                              float pixelsPerUnit = 100);

 private:
  TileRef _tile;
};

}  // namespace Tessel
