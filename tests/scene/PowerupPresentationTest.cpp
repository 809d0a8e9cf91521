#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "StagePresentationFixture.h"
#include "platform/engine/Space.h"
#include "platform/tween/Tween.h"
#include "scene/SceneEvents.h"
#include "support/Records.h"
#include "ui/ArtSprites.h"
#include "ui/PresentationSignals.h"
#include "ui/TextScoreUI.h"
#include "ui/TutorialTipPopupUI.h"
#include "ui/UnlockItemPopupUI.h"

namespace SceneTest {
namespace {

class PowerupPresentationTest : public StagePresentationFixture {
 protected:
  // The base SetUp comes first because User() reads the player record it loads. Three of each
  // power-up means that one use leaves 2, which the quantity checks below rely on.
  void SetUp() override {
    StagePresentationFixture::SetUp();
    for (PowerupType type :
         {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb}) {
      User().powerupUnlocked[type] = true;
      User().powerupQuantities[type] = 3;
    }
  }

  int SortingOrder(MainGameController* c, int id) { return View(c, id)->_sprRenderer->sortingOrder; }
  // Reads the flag that lifts the button's canvas out of the normal sorting. This is the visible
  // mark and can lag behind selectingPowerup, which is already None when a disarm begins to fade.
  bool Selected(MainGameController* c, PowerupType type) {
    return Ui(c).GetPowerupCellUI(type)->GetParts().canvas->overrideSorting;
  }
  // Looks only at direct children of the scene root. A node marked destroyed is skipped even if it
  // is still listed there.
  int Count(const char* rootName) {
    int n = 0;
    Eng::Node& root = engine->ActiveScene().Root();
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
      n += root.Child(i)->Name() == rootName && !root.Child(i)->IsDestroyed();
    return n;
  }
  // Collects the texts in child order, so comparing the whole vector also shows that no second
  // large score is up.
  std::vector<std::string> LargeScores() {
    std::vector<std::string> texts;
    Eng::Node& root = engine->ActiveScene().Root();
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
      if (root.Child(i)->Name() == "TextScoreLarge" && !root.Child(i)->IsDestroyed())
        texts.push_back(root.Child(i)->GetComponent<TextScoreUI>()->GetText());
    return texts;
  }
};

TEST_F(PowerupPresentationTest, ArmingLiftsTheTilesAndDisarmingPutsEverythingBack) {
  auto* c = StartOn({"0011", "1122"});
  auto& ui = Ui(c);
  c->OnPowerupBombPressed();
  EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::Bomb);
  EXPECT_TRUE(Selected(c, PowerupType::Bomb));
  EXPECT_TRUE(Shown(ui.imgCover));
  EXPECT_TRUE(Shown(ui.powerupDescriptionUI));
  EXPECT_FALSE(ui.imgCover->raycastTarget) << "the board stays touchable through it";
  // Two rows of four tiles have the ids 0 to 7. Sorting order 1 is the lifted state and 0 the
  // resting one.
  for (int id = 0; id < 8; ++id) EXPECT_EQ(SortingOrder(c, id), 1) << id;
  Run(0.3f);
  EXPECT_NEAR(ui.imgCover->color.a, UIController::kCoverAlpha, 1e-3);

  c->OnPowerupBombPressed();  // the armed button again disarms
  EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::None);
  EXPECT_TRUE(Shown(ui.imgCover)) << "it fades first";
  Run(0.3f);
  EXPECT_FALSE(Shown(ui.imgCover));
  EXPECT_FALSE(Selected(c, PowerupType::Bomb));
  for (int id = 0; id < 8; ++id) EXPECT_EQ(SortingOrder(c, id), 0) << id;

  // Re-arming while the disarm still fades gives the button back before taking it again.
  c->OnPowerupRocketPressed();
  // The second press starts the fade-out; 0.1 s later it is still under way when shuffle is armed.
  c->OnPowerupRocketPressed();
  Run(0.1f);
  c->OnPowerupShuffleBoardPressed();
  // Long enough for the rocket's interrupted fade to have ended. If its completion still ran, it
  // would hide the cover or drop the shuffle button, and the checks below would catch it.
  Run(0.4f);
  EXPECT_FALSE(Selected(c, PowerupType::Rocket));
  EXPECT_TRUE(Selected(c, PowerupType::Shuffle));
  EXPECT_TRUE(Shown(ui.imgCover));
}

TEST_F(PowerupPresentationTest, RocketBurstsItsColumnBottomUpAsItPassesAndShowsTheScoreOverTheTop) {
  // Column 2 holds seven tiles, rows 0 to 6.
  auto* c = StartOn({"..1", "..2", "..3", "..4", "..0", "..1", "0232"});
  std::vector<TileRef> column;
  // Row 0 is the bottom row, so the vector runs bottom up, the order in which the bursts are
  // expected.
  for (int r = 0; r < 7; ++r) column.push_back(Match(c).tiles[2][r]);
  c->OnPowerupRocketPressed();
  TouchCell(c, 2, 3);
  EXPECT_EQ(User().powerupQuantities[PowerupType::Rocket], 2);
  Eng::Node* rocket = engine->ActiveScene().Find("Rocket");
  ASSERT_NE(rocket, nullptr);

  std::vector<int> burstOrder;
  // Steps one frame at a time so that each burst is compared with the rocket's height in that same
  // frame. The limit of 200 frames, about 3.3 s, ends the loop if a tile never bursts; the order
  // check then fails.
  for (int frame = 0; frame < 200 && burstOrder.size() < column.size(); ++frame) {
    engine->Step(kDt);
    for (const TileRef& t : column) {
      // An inactive node counts as burst. Tiles already recorded are skipped, or each would be
      // added again on the following frames.
      if (View(c, t->id)->GetNode()->ActiveSelf() || std::count(burstOrder.begin(), burstOrder.end(), t->id))
        continue;
      burstOrder.push_back(t->id);
      const float centre = c->SharedData()->visualHelper->BoardPos(2, t->pos.row, 0).y;
      EXPECT_GE(rocket->Position().y, centre) << "bursts once the rocket reaches its centre";
      EXPECT_LT(rocket->Position().y, centre + 1.f) << "and not long after";
    }
  }
  std::vector<int> bottomUp;
  for (const TileRef& t : column) bottomUp.push_back(t->id);
  EXPECT_EQ(burstOrder, bottomUp);
  // Seven tiles show 20 here and the bomb's nine tiles show 20 as well, so the text does not grow
  // with the number of tiles.
  EXPECT_EQ(LargeScores(), std::vector<std::string>{"20"});
  Settle(c);
  EXPECT_EQ(Count("Rocket"), 0);
  EXPECT_FALSE(c->SharedData()->lockTouch);
}

TEST_F(PowerupPresentationTest, BombBurstsAllAtOnceAfterItsFuseAndItsCopyIsGoneAfterFive) {
  auto* c = StartOn({"01234", "12340", "23401", "34012"});
  // The tap at cell (1, 1) hits the 3 by 3 square around it: columns 0 to 2, rows 0 to 2.
  std::vector<TileRef> square;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) square.push_back(Match(c).tiles[col][row]);
  c->OnPowerupBombPressed();
  TouchCell(c, 1, 1);
  // The checks bracket two moments counted from the tap. The tiles are whole at 2.4 s and gone at
  // 2.55 s; the bomb node is still there at 4.85 s and gone at 5.15 s. Changing one Run moves all
  // the later ones.
  Run(2.4f);
  EXPECT_EQ(Count("Bomb"), 1);
  for (const TileRef& t : square) EXPECT_TRUE(View(c, t->id)->GetNode()->ActiveSelf()) << "still on its fuse";
  EXPECT_TRUE(c->SharedData()->lockTouch);
  Run(0.15f);
  for (const TileRef& t : square) EXPECT_FALSE(View(c, t->id)->GetNode()->ActiveSelf()) << t->id;
  EXPECT_EQ(LargeScores(), std::vector<std::string>{"20"});
  Run(2.3f);
  EXPECT_EQ(Count("Bomb"), 1);
  Run(0.3f);
  EXPECT_EQ(Count("Bomb"), 0);
}

TEST_F(PowerupPresentationTest, ShuffleMovesEveryViewToItsNewCell) {
  auto* c = StartOn({"0123", "1230", "2301"});
  c->OnPowerupShuffleBoardPressed();
  // The press only arms the shuffle; a tap on the board sets it off.
  TouchCell(c, 0, 0);
  Run(0.1f);
  EXPECT_TRUE(c->SharedData()->lockTouch);
  Settle(c);
  EXPECT_FALSE(c->SharedData()->lockTouch);
  // The match holds the new cells, so each view is looked up by tile id and compared with the
  // position of the cell its tile now occupies. Empty cells hold a null TileRef and are skipped.
  for (int col = 0; col < 10; ++col)
    for (int row = 0; row < 10; ++row)
      if (const TileRef& t = Match(c).tiles[col][row]) {
        const auto want = c->SharedData()->visualHelper->BoardPos(col, row, 0);
        EXPECT_NEAR(View(c, t->id)->GetNode()->Position().x, want.x, 1e-3) << t->id;
        EXPECT_NEAR(View(c, t->id)->GetNode()->Position().y, want.y, 1e-3) << t->id;
      }
}

TEST_F(PowerupPresentationTest, ChangingAColourSwapsTheImageAndRestoresTheView) {
  auto* c = StartOn({"0010"});
  const TileRef tile = Match(c).tiles[2][0];
  c->OnPowerupChangeColorPressed();
  TouchCell(c, 2, 0);
  ASSERT_TRUE(Ui(c).changeTileColorUI->IsShowing());
  Ui(c).changeTileColorUI->OnSelected(0);
  // The model takes the new type at the pick itself; the picture and the scale are checked only
  // after the animations.
  EXPECT_EQ(tile->typeId, 0);
  Settle(c);
  // Settle watches only the animation queue, so this leaves time for fades that run outside it.
  Run(0.6f);
  Eng::Node* node = View(c, tile->id)->GetNode();
  EXPECT_NEAR(node->LocalScale().x, c->SharedData()->visualHelper->TileScale(), 1e-4);
  EXPECT_EQ(View(c, tile->id)->_sprRenderer->sprite, ArtSprites::Get(c->SharedData()->TileSprite(0)));
  EXPECT_FALSE(Shown(Ui(c).imgCover));
  EXPECT_FALSE(Ui(c).imgCover->raycastTarget);
  EXPECT_FALSE(Selected(c, PowerupType::ChangeColor));
  EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::None);
}

TEST_F(PowerupPresentationTest, AQuickDoublePickOnTheChooserSpendsOnePowerup) {
  auto* c = StartOn({"0010"});
  c->OnPowerupChangeColorPressed();
  TouchCell(c, 2, 0);
  // Taken before the first pick so that the second press reaches the same button while the chooser
  // closes.
  Eng::Button* red = Ui(c).changeTileColorUI->GetParts().buttons[0];
  red->onClick.Invoke();
  Run(0.05f);
  red->onClick.Invoke();  // while the chooser scales out
  EXPECT_EQ(User().powerupQuantities[PowerupType::ChangeColor], 2);
  Settle(c);
  EXPECT_FALSE(Ui(c).changeTileColorUI->IsShowing());
}

TEST_F(PowerupPresentationTest, AfterAColourPickTheCoverOnlyFadesOut) {
  auto* c = StartOn({"0010"});
  c->OnPowerupChangeColorPressed();
  TouchCell(c, 2, 0);
  // Lets the cover reach its full alpha first, so that any later rise must come from the pick.
  Run(0.3f);
  Eng::Image* cover = Ui(c).imgCover;
  ASSERT_NEAR(cover->color.a, UIController::kCoverAlpha, 1e-3);
  Ui(c).changeTileColorUI->OnSelected(0);
  float alpha = cover->color.a;
  for (int frame = 0; frame < 60 && Shown(cover); ++frame) {
    engine->Step(kDt);
    // The step may just have hidden the cover, and the alpha of a hidden cover is not part of the
    // fade.
    if (!Shown(cover)) break;
    EXPECT_LE(cover->color.a, alpha + 1e-4f) << "the cover came back up at frame " << frame;
    alpha = cover->color.a;
  }
  EXPECT_FALSE(Shown(cover));
  EXPECT_FALSE(cover->raycastTarget);
}

TEST_F(PowerupPresentationTest, TheChangeColourTutorialRunsAtItsUnlockStage) {
  User().powerupUnlocked[PowerupType::ChangeColor] = false;
  int unlockSignals = 0;
  listening.emplace_back(
      GameCore::SignalHandler<UnlockItemSignal>([&](const UnlockItemSignal&) { ++unlockSignals; }), false);
  auto* c = StartOn({"0000011"});
  TouchCell(c, 0, 0);
  Settle(c);
  TouchCell(c, 0, 0);  // clears the board: stage 2 (index 1) unlocks the paint brush
  ASSERT_EQ(Match(c).stage, 1);
  Settle(c, 20);
  auto& ui = Ui(c);
  ASSERT_TRUE(Shown(ui.unlockItemPopupUI));
  EXPECT_EQ(ui.unlockItemPopupUI->Type(), PowerupType::ChangeColor);
  EXPECT_TRUE(User().powerupUnlocked[PowerupType::ChangeColor]) << "recorded as the stage was reached";
  EXPECT_EQ(User().unlockPopupOwed, PowerupType::ChangeColor);
  EXPECT_FALSE(ui.powerupChangeColor->GetButton()->interactable) << "locked until announced";

  ui.unlockItemPopupUI->GetParts().buttonClose->onClick.Invoke();
  Run(0.6f);
  EXPECT_EQ(unlockSignals, 1);
  EXPECT_TRUE(User().powerupUnlocked[PowerupType::ChangeColor]);
  EXPECT_EQ(User().unlockPopupOwed, PowerupType::None);
  EXPECT_TRUE(c->SharedData()->isInTutorial);
  EXPECT_TRUE(Shown(ui.tutorialTipPopupUI));
  EXPECT_TRUE(Shown(ui.imgHand));
  EXPECT_TRUE(ui.imgCover->raycastTarget) << "only the button can be pressed";
  EXPECT_TRUE(Selected(c, PowerupType::ChangeColor));
  EXPECT_TRUE(ui.powerupChangeColor->GetButton()->interactable) << "the refresh shows it unlocked";
  const auto cell = ui.powerupChangeColor->GetNode()->Position();
  EXPECT_NEAR(ui.imgHand->GetNode()->Position().x, cell.x, 1e-3);
  {
    // The tip leaves the two blocks and the odd tile between them in view.
    Eng::Node* tip = ui.tutorialTipPopupUI->GetNode();
    const float worldPerCanvas = Eng::Space::Get().canvasScale / Eng::Space::PixelsPerUnit();
    const float tipBottom = tip->Position().y - tip->Rect().pivot.y * tip->Size().y * worldPerCanvas;
    const auto* helper = c->SharedData()->visualHelper;
    EXPECT_GT(tipBottom, helper->BoardPos(5, 4, 0).y + helper->TileSize().y / 2);
  }

  c->OnPowerupChangeColorPressed();
  EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::ChangeColor);
  EXPECT_FALSE(Shown(ui.imgHand));
  ASSERT_TRUE(ui.changeTileColorUI->IsShowing());
  const auto& buttons = ui.changeTileColorUI->GetParts().buttons;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[static_cast<std::size_t>(i)]->interactable, i == 0) << i;
  const TileRef odd = Match(c).tiles[5][3];
  EXPECT_EQ(SortingOrder(c, odd->id), 1);
  Run(0.6f);
  EXPECT_FALSE(Shown(ui.tutorialTipPopupUI));

  buttons[0]->onClick.Invoke();
  EXPECT_EQ(odd->typeId, 0);
  EXPECT_FALSE(c->SharedData()->isInTutorial);
  EXPECT_EQ(c->SharedData()->selectingPowerup, PowerupType::None);
  EXPECT_EQ(User().powerupQuantities[PowerupType::ChangeColor], 2);
  Settle(c);
  Run(0.8f);
  EXPECT_FALSE(Shown(ui.imgCover));
  EXPECT_FALSE(ui.imgCover->raycastTarget);
  EXPECT_FALSE(Selected(c, PowerupType::ChangeColor));
}

TEST_F(PowerupPresentationTest, AnUnlockSurvivesClosingTheGameBeforeItsPopupAndBackClosesThePopup) {
  User().powerupUnlocked[PowerupType::ChangeColor] = false;
  auto* c = StartOn({"0000011"});
  TouchCell(c, 0, 0);
  Settle(c);
  TouchCell(c, 0, 0);  // the stage's last pop: stage 2 unlocks the paint brush
  Run(2.f);            // mid-bonus, long before the popup
  ASSERT_FALSE(Shown(Ui(c).unlockItemPopupUI));

  // The game is closed here; the next launch reads the player record and the match back from disk.
  engine.reset();
  system = TestSupport::LoadedRecords(dir.Path());
  InstallPlayerData(system);
  EXPECT_TRUE(User().powerupUnlocked[PowerupType::ChangeColor]);
  MakeEngine(270, 480);
  c = OpenMatch();
  ASSERT_EQ(Match(c).stage, 1);
  Settle(c, 20);
  auto& ui = Ui(c);
  ASSERT_TRUE(Shown(ui.unlockItemPopupUI)) << "the popup owed is shown on the next launch";
  EXPECT_EQ(ui.unlockItemPopupUI->Type(), PowerupType::ChangeColor);

  engine->InjectKey("Escape");  // back does what the popup's close does
  engine->Step(kDt);
  engine->Step(kDt);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);
  EXPECT_EQ(User().unlockPopupOwed, PowerupType::None);
  EXPECT_TRUE(c->SharedData()->isInTutorial) << "and its tutorial starts";
  EXPECT_TRUE(Shown(ui.tutorialTipPopupUI));
  EXPECT_TRUE(ui.powerupChangeColor->GetButton()->interactable);

  engine->InjectKey("Escape");  // no popup left: back ends the tutorial and stays in the match
  engine->Step(kDt);
  engine->Step(kDt);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainGame);
  EXPECT_FALSE(c->SharedData()->isInTutorial);
  EXPECT_FALSE(ui.imgHand->GetNode()->ActiveSelf());
  Run(0.6f);
  EXPECT_FALSE(Shown(ui.tutorialTipPopupUI));
  EXPECT_FALSE(Shown(ui.imgCover));
  EXPECT_FALSE(ui.powerupChangeColor->GetParts().canvas->overrideSorting)
      << "the button is back under the cover";

  engine->InjectKey("Escape");  // nothing left to cancel: it leaves the match
  engine->Step(kDt);
  engine->Step(kDt);
  EXPECT_EQ(engine->ActiveScene().Name(), GameScenes::kMainMenu);
}

// A chest reached with the stage that unlocks a powerup waits for the unlock popup and its tutorial,
// then flies in for its whole 9 s.
TEST_F(PowerupPresentationTest, TheFloatingChestWaitsForTheUnlockPopupAndItsTutorial) {
  auto* c = StartOn({"0011223344", "0011223344", "1122334400"});  // groups left after the rocket
  auto& data = *c->SharedData();
  auto& ui = Ui(c);
  Eng::Node* chest = ui.buttonStageReward->GetNode();
  c->Hub()->AddEvent(UnlockItemEvent(PowerupType::Rocket));
  c->Hub()->AddEvent(ShowChestEvent{});
  Run(3);
  ASSERT_TRUE(Shown(ui.unlockItemPopupUI));
  EXPECT_FALSE(chest->ActiveSelf()) << "the chest flew in under the unlock popup";

  engine->InjectKey("Escape");  // as "Got it": the tutorial starts
  engine->Step(kDt);
  engine->Step(kDt);
  ASSERT_TRUE(data.isInTutorial);
  Run(3);
  EXPECT_FALSE(chest->ActiveSelf()) << "the chest flew in during the tutorial";

  c->OnPowerupRocketPressed();
  TouchCell(c, 1, 1);
  ASSERT_FALSE(data.isInTutorial);
  for (int frame = 0; frame < 60 * 5 && !chest->ActiveSelf(); ++frame) engine->Step(kDt);
  ASSERT_TRUE(chest->ActiveSelf()) << "the chest came once the rocket had flown";
  EXPECT_FALSE(ui.IsPopupOpen());
  Run(8.8f);
  EXPECT_TRUE(chest->ActiveSelf());
  Run(0.4f);
  EXPECT_FALSE(chest->ActiveSelf());
}

TEST_F(PowerupPresentationTest, TouchingATileEndsTheRocketTutorialAtOnceEvenBehindQueuedAnimations) {
  auto* c = StartOn({"0123", "1230", "2301"});
  auto& data = *c->SharedData();
  auto& ui = Ui(c);
  // Sets the tutorial state by hand instead of playing up to the stage that unlocks the rocket.
  data.isInTutorial = true;
  ui.ShowCover(0.5f);
  c->OnPowerupRocketPressed();
  EXPECT_EQ(data.selectingPowerup, PowerupType::Rocket);
  EXPECT_FALSE(ui.imgCover->raycastTarget) << "the board is touched through the cover";
  ASSERT_TRUE(Shown(ui.imgHand));
  // The hand points at a fixed cell. This board has only rows 0 to 2, so cell (4, 4) is empty and
  // the tap below goes to another one.
  const auto target = data.visualHelper->BoardPos(4, 4, 0);
  EXPECT_NEAR(ui.imgHand->GetNode()->Position().x, target.x, 1e-3);

  // An empty sequence of 3 s keeps the queue busy. No frame is stepped after the tap, so the
  // tutorial has to end inside the touch call and not as a queued step.
  auto waiting = Platform::Tweening::Tweens::NewSequence();
  waiting->AppendInterval(3);
  data.animController->Enqueue(waiting, 0);
  TouchCell(c, 1, 1);
  EXPECT_FALSE(data.isInTutorial);
  EXPECT_FALSE(Shown(ui.imgHand));
}

}  // namespace
}  // namespace SceneTest
