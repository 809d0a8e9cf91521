#pragma once

#include <array>
#include <string_view>

#include "SceneFixture.h"
#include "scene/PowerupHandlers.h"
#include "scene/StageHandlers.h"
#include "ui/InGamePopups.h"
#include "ui/UIController.h"

namespace SceneTest {

// The game scene with the stage, score and powerup presentation and the in-game popups in it.
class StagePresentationFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    savedTable = MainGameController::EventHandlerTable();
    RegisterStageHandlers();
    RegisterPowerupHandlers();
  }

  void TearDown() override {
    SceneFixture::TearDown();
    MainGameController::EventHandlerTable() = savedTable;
  }

  // The scene's display, with the popups and effect templates added where the scene has none yet.
  MainGameController* OpenMatch() {
    engine->LoadSceneNow(GameScenes::kMainGame);
    MainGameController* c = GameScenes::FindController(engine->ActiveScene());
    auto& shared = *c->SharedData();
    UIController* ui = shared.uiController;
    if (ui && !ui->losePopupUI) {
      HudArt art;
      art.ui = Assets().ui.get();
      art.tiles = Assets().tiles.get();
      InGamePopups::Build(engine->ActiveScene(), *ui, art,
                          InGamePopups::Load(TestSupport::SourceDir() / "assets" / "config"));
    }
    if (!shared.rocketPrefab)
      shared.rocketPrefab = PowerupPresentation::RocketTemplate(Assets().ui.get(), streams.presentation);
    if (!shared.bombPrefab)
      shared.bombPrefab = PowerupPresentation::BombTemplate(Assets().ui.get(), streams.presentation);
    engine->Step(kDt);
    return c;
  }

  // A settled match on the given board (see BoardSetup::FromPicture).
  MainGameController* StartOn(std::initializer_list<std::string_view> picture) {
    User().isSingleTap = true;
    User().Save(true);
    auto* c = OpenMatch();
    Settle(c);
    BoardSetup::Fill(Match(c), BoardSetup::FromPicture(picture));
    c->Hub()->AddEvent(UpdateBoardEvent{});
    Settle(c);
    return c;
  }

  UIController& Ui(MainGameController* c) { return *c->SharedData()->uiController; }
  TileRenderer* View(MainGameController* c, int id) { return c->SharedData()->tileRenderers[id]; }
  static bool Shown(Eng::Component* component) { return component->GetNode()->ActiveInHierarchy(); }

  std::array<MainGameController::EventHandlerFactory, MainGameController::kEventHandlerCount> savedTable;
};

}  // namespace SceneTest
