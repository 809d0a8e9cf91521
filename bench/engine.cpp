// A headless frame (update and software rendering) against the 60 fps budget of 16.7 ms, and the
// allocations a still frame makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/engine/DemoScene.h"
#include "platform/engine/Engine.h"
#include "platform/random/Random.h"
#include "platform/threads/ThreadPool.h"
#include "platform/tween/Shortcuts.h"
#include "rules/GameUtils.h"
#include "rules/MainGameData.h"
#include "scene/IdleHint.h"

// Atomic because any thread may allocate. The constant initialiser sets it before dynamic
// initialisers run, so allocations made during start-up already find a valid counter.
std::atomic<long> g_allocations{0};

// Replaces the global operator for the whole program; the default array form forwards here, so
// arrays are counted too. A request for zero bytes asks for one, because malloc(0) may return null
// and would then be taken for a failure and throw.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so both delete forms must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Platform::Engine;
using Platform::Color;
using Platform::PixelImage;
using Platform::Vector2;
namespace Tw = Platform::Tweening;

// 100 sprites (tweened unless still), 20 labels and 10 buttons; with a cover, a full-screen 8 x 8
// black image at half alpha over them, as the powerup cover is drawn.
void BuildBoard(Engine& engine, bool moving, bool cover) {
  // The flags are captured by value, so the builder holds no reference to this function's
  // parameters.
  engine.RegisterScene("bench", [moving, cover](Engine& e, Scene&) {
    // One sprite is shared by all 100 tiles, so the rounded square is drawn only once.
    auto sprite = MakeSprite(Demo::RoundedSquare(100, Demo::kTileColors[0]), 100);
    for (int i = 0; i < 100; ++i) {
      Node* n = e.CreateNode("tile");
      // A ten by ten grid centred on the origin, one unit apart. For i = 37 the column is 7 and
      // the row 3, which gives (2.5, -1.5).
      n->SetLocalPosition({-4.5f + (i % 10), -4.5f + (i / 10), 0});
      n->AddComponent<SpriteRenderer>()->sprite = sprite;
      // Durations run from 1.00 s to 1.99 s, so the tiles drift out of step, and the endless loops
      // keep them moving however many iterations are run.
      if (moving) Tw::MoveY(n, 0.5f, 1.f + 0.01f * i)->SetRelative().SetLoops(-1, Tw::LoopType::Yoyo);
    }
    Node* canvas = e.CreateCanvas("canvas");
    for (int i = 0; i < 20; ++i) {
      Node* n = e.CreateNode("label", canvas);
      n->Rect().anchorMin = n->Rect().anchorMax = {0.5f, 1};
      // Labels hang from the top centre, 40 units apart: the first at -60, the last at -820.
      n->Rect().anchoredPosition = {0, -60.f - 40 * i};
      n->Rect().sizeDelta = {900, 40};
      auto* t = n->AddComponent<Text>();
      t->fontSize = 32;
      t->SetText("<b>Score</b> " + std::to_string(1000 * i));
    }
    for (int i = 0; i < 10; ++i) {
      Node* n = e.CreateNode("button", canvas);
      // Ten centres spread evenly over the width, from 0.05 to 0.95 of it.
      n->Rect().anchorMin = n->Rect().anchorMax = {0.1f * i + 0.05f, 0};
      n->Rect().anchoredPosition = {0, 150};
      n->Rect().sizeDelta = {100, 100};
      n->AddComponent<Image>()->color = Demo::kButtonColor;
      n->AddComponent<Button>();
    }
    if (cover) {
      PixelImage black(8, 8);
      // Starts at byte 3 and steps by 4, so only the alpha bytes are made opaque. The half
      // transparency comes from the image colour below.
      for (std::size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
      Node* n = e.CreateNode("cover", canvas);
      n->Rect().anchorMin = {0, 0};
      n->Rect().anchorMax = {1, 1};
      // With the anchors on opposite corners, a size delta of zero stretches the cover over the
      // whole canvas, whatever its size.
      n->Rect().sizeDelta = {0, 0};
      auto* img = n->AddComponent<Image>();
      img->sprite = MakeSprite(std::move(black));
      img->color = {1, 1, 1, 0.5f};
    }
  });
  engine.LoadSceneNow("bench");
}

// Gives null when the engine can't start, so callers must check before using it. The move is
// spelled out because a name inside a conditional expression isn't moved implicitly, and a
// unique_ptr can't be copied.
std::unique_ptr<Engine> HeadlessEngine(int width, int height) {
  EngineOptions o;
  o.headless = true;
  o.width = width;
  o.height = height;
  auto engine = std::make_unique<Engine>(o);
  return engine->Init() ? std::move(engine) : nullptr;
}

// Keeps the idle hint's search busy on a worker of the shared pool until destroyed, as a hint being
// found while the frames go on.
class HintOnWorker {
 public:
  HintOnWorker() {
    Platform::SeededRandom random(1);
    Tessel::MainGameData data;
    Tessel::GameUtils::RandomTiles(data, random);
    _board = Tessel::Sim::CompactBoard::From(data);
    Again();
  }
  ~HintOnWorker() {
    _stop = true;
    Platform::ThreadPool::Shared().WaitIdle();
  }

 private:
  void Again() {
    Platform::ThreadPool::Shared().Enqueue([this] {
      if (_stop) return;
      benchmark::DoNotOptimize(Tessel::IdleHint::Recommend(_board));
      Again();
    });
  }
  Tessel::Sim::CompactBoard _board;
  std::atomic<bool> _stop{false};
};

// Args: width, height, cover, a hint searching meanwhile.
void BM_HeadlessFrame(benchmark::State& state) {
  auto engine = HeadlessEngine(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!engine) {
    state.SkipWithError("no renderer");
    return;
  }
  BuildBoard(*engine, true, state.range(2) != 0);
  engine->Step(1.f / 60);
  std::unique_ptr<HintOnWorker> hint;
  if (state.range(3) != 0) hint = std::make_unique<HintOnWorker>();
  for (auto _ : state) engine->Step(1.f / 60);
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_HeadlessFrame)
    ->Args({1080, 1920, 0, 0})
    ->Args({1080, 1920, 1, 0})
    ->Args({1440, 2560, 1, 0})
    ->Args({1440, 2560, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A still frame: nothing moves, every label is laid out already.
void BM_StillFrameAllocations(benchmark::State& state) {
  auto engine = HeadlessEngine(1080, 1920);
  if (!engine) {
    state.SkipWithError("no renderer");
    return;
  }
  BuildBoard(*engine, false, false);
  // Lets the first frames do their one-off work before the counter is read.
  for (int i = 0; i < 3; ++i) engine->Step(1.f / 60);
  const long before = g_allocations;
  long frames = 0;
  for (auto _ : state) {
    engine->Step(1.f / 60);
    ++frames;
  }
  // Divides by the frames stepped, which the fixed iteration count keeps above zero: 400
  // allocations over 200 frames would show as 2.
  state.counters["allocations_per_frame"] = static_cast<double>(g_allocations - before) / frames;
}
BENCHMARK(BM_StillFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(200);

// An interface-heavy frame at 1080 x 1920: an opaque full-screen picture, two wide panels with
// rounded rims, four greyed-out buttons, eight icons drawn smaller than their images, and tinted labels.
void BM_InterfaceFrame(benchmark::State& state) {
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
    Node* canvas = e.CreateCanvas("canvas");
    // Puts a node of fixed size at a single anchor point on the canvas and returns it, so that the
    // caller can attach the component.
    auto place = [&](const char* name, Vector2 anchor, Vector2 at, Vector2 size) {
      Node* n = e.CreateNode(name, canvas);
      n->Rect().anchorMin = n->Rect().anchorMax = anchor;
      n->Rect().anchoredPosition = at;
      n->Rect().sizeDelta = size;
      return n;
    };
    PixelImage sky(1080, 1920);
    for (int y = 0; y < sky.height; ++y)
      for (int x = 0; x < sky.width; ++x) {
        auto* p = sky.At(x, y);
        // Red grows down the rows from 120 to 239 (1919 / 16 is 119), so it fits a byte without
        // wrapping.
        p[0] = static_cast<std::uint8_t>(120 + y / 16), p[1] = 170, p[2] = 240, p[3] = 255;
      }
    auto background = std::make_shared<Sprite>();
    background->texture = std::make_shared<Texture>(std::move(sky));
    place("background", {0.5f, 0.5f}, {}, {1080, 1920})->AddComponent<Image>()->sprite = background;
    auto panel = MakeSprite(Demo::RoundedSquare(1040, Color::White(), 0.04f));
    // The panels span -780 to 260 and -260 to 780, so they overlap in the middle 520 units.
    for (float y : {-260.f, 260.f})
      place("panel", {0.5f, 0.5f}, {0, y}, {1040, 1040})->AddComponent<Image>()->sprite = panel;
    auto cell = MakeSprite(Demo::RoundedSquare(196, Demo::kButtonColor));
    auto icon = MakeSprite(Demo::RoundedSquare(128, Demo::kTileColors[2]));
    for (int i = 0; i < 4; ++i) {
      Node* b = place("button", {0.125f + 0.25f * i, 0}, {0, 120}, {196, 196});
      b->AddComponent<Image>()->sprite = cell;
      b->AddComponent<Button>()->interactable = false;
      // The 128-pixel icon is shown at 110 here and at 82 below, so both sizes need scaling down.
      place("icon", {0.125f + 0.25f * i, 0}, {0, 120}, {110, 110})->AddComponent<Image>()->sprite = icon;
      place("icon", {0.125f + 0.25f * i, 1}, {0, -80}, {82, 82})->AddComponent<Image>()->sprite = icon;
    }
    for (int i = 0; i < 8; ++i) {
      auto* t = place("label", {0.5f, 0.5f}, {0, 400.f - 100 * i}, {900, 80})->AddComponent<Text>();
      t->fontSize = 56;
      t->bold = true;
      // Five colours for eight labels: the last three use the first three colours again.
      t->color = Demo::kTileColors[i % 5];
      t->SetText("STAGE " + std::to_string(i + 1));
    }
  });
  engine.LoadSceneNow("bench");
  engine.Step(1.f / 60);
  for (auto _ : state) engine.Step(1.f / 60);
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
