#include <string>
#include <vector>

#include "StagePresentationFixture.h"
#include "ui/LosePopupUI.h"
#include "ui/ShopPopupUI.h"

namespace SceneTest {
namespace {

// The player taps and presses powerup buttons on every frame while a turn's animations play.
class TouchLockTest : public StagePresentationFixture {};

TEST_F(TouchLockTest, TouchStaysLockedFromABurstUntilTheLastQueuedAnimationHasPlayed) {
  // Popping the bottom pair drops the three pairs above it; (0, 0) then holds the 2s.
  auto* c = StartOn({"44", "11", "22", "33"});
  auto& data = *c->SharedData();
  TouchCell(c, 0, 0);
  const int score = Match(c).score;
  int frames = 0;
  while (data.animController->IsPlaying() && frames < 300) {
    engine->Step(kDt);
    ++frames;
    if (!data.animController->IsPlaying()) break;
    SCOPED_TRACE(frames);
    EXPECT_TRUE(data.lockTouch);
    TouchCell(c, 0, 0);
    c->OnPowerupBombPressed();
    EXPECT_EQ(Match(c).score, score) << "a tap acted on tiles still falling";
    EXPECT_EQ(data.selectingPowerup, PowerupType::None);
  }
  EXPECT_GT(frames, 20) << "burst and fall both played";
  EXPECT_FALSE(data.lockTouch);
  TouchCell(c, 0, 0);
  EXPECT_GT(Match(c).score, score) << "the settled board takes taps again";
}

TEST_F(TouchLockTest, NothingIsArmedOrOpenedWhileTheLostStagePopupIsOnItsWay) {
  User().powerupQuantities[PowerupType::Rocket] = 0;
  auto* c = StartOn({"0341234", "0123412"});  // the pair leaves twelve single tiles: lost
  auto& data = *c->SharedData();
  LosePopupUI* lose = Ui(c).losePopupUI;
  TouchCell(c, 0, 0);
  for (int frame = 0; frame < 60 * 20 && !Shown(lose); ++frame) {
    engine->Step(kDt);
    c->OnPowerupBombPressed();
    c->OnPowerupRocketPressed();
  }
  ASSERT_TRUE(Shown(lose));
  EXPECT_EQ(data.selectingPowerup, PowerupType::None);
  EXPECT_FALSE(Shown(Ui(c).shopPopupUI)) << "the shop opened above the lost-stage popup";

  lose->GetParts().buttonContinueFree->onClick.Invoke();
  Settle(c, 20);
  EXPECT_EQ(data.selectingPowerup, PowerupType::None) << "the next tap is a plain tap";
}

}  // namespace
}  // namespace SceneTest
