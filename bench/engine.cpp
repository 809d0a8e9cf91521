// A headless frame (update and software rendering) against the 60 fps budget of 16.7 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/DemoScene.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Shortcuts.h"

namespace {

using namespace Platform::Engine;
namespace Tw = Platform::Tweening;

// 1080 x 1920, 100 tweened sprites, 20 labels and 10 buttons.
void BM_HeadlessFrame(benchmark::State& state) {
  EngineOptions o;
  o.headless = true;
  o.width = 1080;
  o.height = 1920;
  Engine engine(o);
  if (!engine.Init()) {
    state.SkipWithError("no renderer");
    return;
  }
  engine.RegisterScene("bench", [](Engine& e, Scene&) {
    auto sprite = MakeSprite(Demo::RoundedSquare(100, Demo::kTileColors[0]), 100);
    for (int i = 0; i < 100; ++i) {
      Node* n = e.CreateNode("tile");
      n->SetLocalPosition({-4.5f + (i % 10), -4.5f + (i / 10), 0});
      n->AddComponent<SpriteRenderer>()->sprite = sprite;
      Tw::MoveY(n, 0.5f, 1.f + 0.01f * i)->SetRelative().SetLoops(-1, Tw::LoopType::Yoyo);
    }
    Node* canvas = e.CreateCanvas("canvas");
    for (int i = 0; i < 20; ++i) {
      Node* n = e.CreateNode("label", canvas);
      n->Rect().anchorMin = n->Rect().anchorMax = {0.5f, 1};
      n->Rect().anchoredPosition = {0, -60.f - 40 * i};
      n->Rect().sizeDelta = {900, 40};
      auto* t = n->AddComponent<Text>();
      t->fontSize = 32;
      t->SetText("<b>Score</b> " + std::to_string(1000 * i));
    }
    for (int i = 0; i < 10; ++i) {
      Node* n = e.CreateNode("button", canvas);
      n->Rect().anchorMin = n->Rect().anchorMax = {0.1f * i + 0.05f, 0};
      n->Rect().anchoredPosition = {0, 150};
      n->Rect().sizeDelta = {100, 100};
      n->AddComponent<Image>()->color = Demo::kButtonColor;
      n->AddComponent<Button>();
    }
  });
  engine.LoadSceneNow("bench");
  engine.Step(1.f / 60);
  for (auto _ : state) engine.Step(1.f / 60);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
