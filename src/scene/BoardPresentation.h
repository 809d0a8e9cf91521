#pragma once

#include "platform/tween/Tween.h"
#include "scene/MainGameSharedData.h"
#include "scene/TileRenderer.h"

// Presentation steps shared by the board, bonus and powerup handlers.
namespace Tessel::GameUtils {

// Explosion, small floating score flying to the score label (when score > 0), and the view hidden.
// A punch above 1 makes the explosion stronger (the last tile of a large group).
void DestroyTile(MainGameSharedData& data, TileRenderer* tileRenderer, int score, float punch = 1);
// A quick shake of the view about its centre, back to upright: a tap that pops nothing.
void Wobble(TileRenderer* view);
// A short jolt of the game camera by up to `amplitude` world units; a new one replaces a running one.
void ShakeCamera(float amplitude, float seconds);
// A large floating score that rises over the view and shrinks away.
void ShowLargeScore(MainGameSharedData& data, TileRenderer* tileRenderer, int score);
// Adds the three-second stage intro to seq.
void ShowIntroStage(MainGameSharedData& data, const Platform::Tweening::SequencePtr& seq);
// The match's stage (counted from 1) and its target into the top band.
void ShowStageAndTarget(MainGameSharedData& data);
// Appends the hiding of the intro labels to seq.
void HideIntroStage(MainGameSharedData& data, const Platform::Tweening::SequencePtr& seq);

// Gives the view the tile's colour image of this match, overlay hidden, in the given theme.
void ShowNormalSprite(const MainGameSharedData& data, const Platform::Art::TileThemeConfig& theme,
                      TileRenderer* view, const Tile& tile);
// Queued sequences stop quietly once the board's views are gone (the scene was left).
void GuardWithBoard(const MainGameSharedData& data, Platform::Tweening::Tween& tween);
// A new sequence guarded by GuardWithBoard, for a handler to fill and enqueue.
Platform::Tweening::SequencePtr NewBoardSequence(const MainGameSharedData& data);
enum class Playback {
  Plain,
  // Keeps touches locked (lockTouch) from now until it has played.
  Blocking,
  // Blocking, and a tap on the board jumps it to its end while it plays: the waits a player
  // has seen before (stage intro, stage-clear badge, bonus count).
  Skippable,
};
inline constexpr Playback kBlocking = Playback::Blocking;
// Hands seq to the scene's animation queue; plays it at once when there is none.
void EnqueueAnimation(MainGameSharedData& data, const Platform::Tweening::SequencePtr& seq,
                      Playback playback = Playback::Plain);

}  // namespace Tessel::GameUtils
