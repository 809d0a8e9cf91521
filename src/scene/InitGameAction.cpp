/*
 * Builds the pool of tile views for the board: the layout is calculated first so that its scale
 * can be applied, then hidden views are created and stored in the shared data.
 */
#include "scene/InitGameAction.h"

#include <string>

#include "platform/engine/Engine.h"
#include "scene/MainGameSharedData.h"

namespace Tessel {

bool InitGameActionExecutor::Execute(const InitGameAction& request) {
  MainGameSharedData* data = request.sharedData.get();
  auto* engine = Platform::Engine::Engine::Current();
  if (!data || !engine || !data->tileRendererPrefab) return false;
  if (data->visualHelper) data->visualHelper->Calculate();
  Platform::Engine::Node* parent = engine->CreateNode("PlayingTiles");
  const Platform::Vector3 scale =
      data->visualHelper ? data->visualHelper->TileScaleV3() : Platform::Vector3{1, 1, 1};
  for (int i = 0; i < kTileViews; ++i) {
    TileRenderer* view = data->tileRendererPrefab(parent, "Tile " + std::to_string(i));
    view->GetNode()->SetLocalScale(scale);
    view->GetNode()->SetActive(false);
    // Creation order matters: ViewOf uses a tile's id as the index into this list.
    data->tileRenderers.push_back(view);
  }
  return true;
}

}  // namespace Tessel
