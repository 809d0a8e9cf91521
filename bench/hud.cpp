/*
 * Times building the game's display with and without its shapes already drawn, and playing queued
 * animations to their end. The animation benchmark has no engine, so it runs each frame's phases
 * by hand, with the tweens advanced between update and late update.
 */
#include <benchmark/benchmark.h>

#include "core/Frame.h"
#include "core/Runner.h"
#include "platform/engine/Node.h"
#include "platform/tween/Tween.h"
#include "scene/AnimationController.h"
#include "ui/HudShapes.h"
#include "ui/UIController.h"

namespace {

// The first game scene of a process draws the display's shapes; later ones reuse them.
void BM_BuildHudFirstInProcess(benchmark::State& state) {
  for (auto _ : state) {
    Tessel::HudShapes::ClearCache();
    Platform::Engine::Scene scene("Bench");
    benchmark::DoNotOptimize(Tessel::BuildHud(scene, Tessel::HudArt{}));
    scene.DestroyAll();
  }
}
BENCHMARK(BM_BuildHudFirstInProcess)->Unit(benchmark::kMillisecond);

// The warm-up scene fills the shape cache, so the result doesn't depend on which benchmark ran
// before.
void BM_BuildHudAgain(benchmark::State& state) {
  {
    Platform::Engine::Scene warm("Warm");
    Tessel::BuildHud(warm, Tessel::HudArt{});
  }
  for (auto _ : state) {
    Platform::Engine::Scene scene("Bench");
    benchmark::DoNotOptimize(Tessel::BuildHud(scene, Tessel::HudArt{}));
    scene.DestroyAll();
  }
}
BENCHMARK(BM_BuildHudAgain)->Unit(benchmark::kMillisecond);

// A turn's worth of queued animations (a burst, a fall, a slide, the score), played to the end.
void BM_AnimationQueueTurn(benchmark::State& state) {
  GameCore::Runner::InitRunner();
  GameCore::AnimationController queue;
  constexpr float kDt = 1.f / 60;
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      auto seq = Platform::Tweening::Tweens::NewSequence();
      seq->AppendCallback([] {});
      // At 1/60 s a step, 0.1 s lasts about six frames.
      seq->AppendInterval(0.1f);
      queue.Enqueue(seq, 0);
    }
    // Time is simulated, so the loop runs as fast as it can and never waits.
    while (queue.IsPlaying()) {
      GameCore::Frame::Begin(kDt);
      GameCore::Frame::Run(GameCore::FramePhase::Update);
      Platform::Tweening::Tweens::Update(kDt);
      GameCore::Frame::Run(GameCore::FramePhase::LateUpdate);
      GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame);
    }
  }
  // The runner is shared by the process, so it is reset for whatever runs next.
  GameCore::Runner::ResetForTests();
}
BENCHMARK(BM_AnimationQueueTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
