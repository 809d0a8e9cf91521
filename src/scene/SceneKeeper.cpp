#include "scene/SceneKeeper.h"

#include "scene/MainGameSharedData.h"

namespace Tessel {

namespace Eng = Platform::Engine;

void SceneKeeper::Start() {
  if (auto* engine = Eng::Engine::Current()) _screen = engine->ScreenSize();
}

void SceneKeeper::Update(float) {
  Eng::Engine* engine = Eng::Engine::Current();
  if (!engine) return;
  const Eng::Input& input = engine->GetInput();
  if (input.KeyDown("Escape") || input.KeyDown("AC Back")) Back(*engine);
  if (engine->ScreenSize() != _screen) {
    _screen = engine->ScreenSize();
    Relayout();
  }
}

void SceneKeeper::Back(Eng::Engine& engine) {
  if (closeTopPopup && closeTopPopup()) return;
  if (cancel && cancel()) return;
  if (leave)
    leave();
  else
    engine.Quit();
}

void SceneKeeper::Relayout() {
  if (cameraAutoSize && cameraAutoSize->_camera) cameraAutoSize->Fit(cameraAutoSize->_camera->Aspect());
  if (background) background->Envelop();
  auto data = sharedData.lock();
  if (!data || !data->visualHelper) return;
  if (data->animController) data->animController->CompleteAll();
  data->visualHelper->Calculate();
  for (TileRenderer* view : data->tileRenderers) {
    view->GetNode()->SetLocalScale(data->visualHelper->TileScaleV3());
    if (const TileRef& tile = view->Tile())
      view->GetNode()->SetPosition(data->visualHelper->BoardPos(tile->pos.col, tile->pos.row, 0));
  }
}

}  // namespace Tessel
