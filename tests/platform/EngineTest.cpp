#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/Frame.h"
#include "core/Routine.h"
#include "core/Runner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LabelCache.h"
#include "platform/engine/Space.h"
#include "platform/tween/Tween.h"

namespace {

using namespace Platform::Engine;
using Platform::Color;
using Platform::Vector2;

// Wires the loop to the core frame the way the application does.
void WireToCore(Engine& engine) {
  // The hooks capture nothing because the core frame is reached through static calls. Begin
  // receives the frame's time, and timeScale goes the other way, from the core back to the engine.
  engine.hooks.begin = [](float dt) { GameCore::Frame::Begin(dt); };
  engine.hooks.update = [] { GameCore::Frame::Run(GameCore::FramePhase::Update); };
  engine.hooks.lateUpdate = [] { GameCore::Frame::Run(GameCore::FramePhase::LateUpdate); };
  engine.hooks.endOfFrame = [] { GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame); };
  engine.hooks.pause = [](bool p) { GameCore::Frame::SetPaused(p); };
  engine.hooks.timeScale = [] { return GameCore::Frame::TimeScale(); };
  GameCore::Runner::InitRunner();
}

class EngineTest : public ::testing::Test {
 protected:
  // Tweens, runner callbacks and routines outlive the test body and hold references to its locals,
  // so they must be dropped before another test steps a frame.
  void TearDown() override {
    Platform::Tweening::Tweens::KillAll();
    GameCore::Runner::ResetForTests();
    GameCore::Frame::ResetForTests();
  }
};

struct PhaseProbe : Component {
  explicit PhaseProbe(std::vector<std::string>* log) : log(log) {}
  void Update(float) override { log->push_back("scene.update"); }
  void LateUpdate(float) override { log->push_back("scene.late"); }
  std::vector<std::string>* log;
};

// Suspends twice, so a single frame shows where each kind of wait resumes: the first in the update
// phase, the second after the end-of-frame hook has begun.
GameCore::Routine Waiter(std::vector<std::string>* log) {
  co_await GameCore::NextFrame();
  log->push_back("routine.nextFrame");
  co_await GameCore::WaitForEndOfFrame();
  log->push_back("routine.endOfFrame");
}

TEST_F(EngineTest, OneFrameRunsItsPhasesInOrder) {
  // Declared before the engine so that it is destroyed after it; the probe component keeps a
  // pointer to it.
  std::vector<std::string> log;
  Engine engine;
  WireToCore(engine);
  engine.RegisterScene("s",
                       [&](Engine& e, Scene&) { e.CreateNode("probe")->AddComponent<PhaseProbe>(&log); });
  engine.LoadSceneNow("s");
  GameCore::Runner::ScheduleUpdate([&] { log.push_back("runner.update"); });
  GameCore::Runner::ScheduleLateUpdate([&] { log.push_back("runner.late"); });
  GameCore::Runner::StartRoutine(Waiter(&log));
  float v = 0;
  // With a duration of 0 the tween completes in the first step, which marks where tweens run
  // within the frame.
  Platform::Tweening::Tweens::To<float>([&] { return v; }, [&](float x) { v = x; }, 1, 0)->OnComplete([&] {
    log.push_back("tween");
  });
  // The core's hook is kept and called after the log entry. Without that call the routine waiting
  // for the end of the frame would never resume.
  auto previousEnd = engine.hooks.endOfFrame;
  engine.hooks.endOfFrame = [&, previousEnd] {
    log.push_back("endOfFrame");
    previousEnd();
  };
  engine.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"scene.update", "runner.update", "routine.nextFrame", "tween",
                                           "scene.late", "runner.late", "endOfFrame", "routine.endOfFrame"}));
  EXPECT_EQ(GameCore::Frame::FrameCount(), 1u);
}

TEST_F(EngineTest, TimeScaleOfTheFrameReachesTweensAndScenes) {
  Engine engine;
  WireToCore(engine);
  GameCore::Frame::SetTimeScale(0.5f);
  float v = 0;
  Platform::Tweening::Tweens::To<float>([&] { return v; }, [&](float x) { v = x; }, 1, 1)
      ->SetEase(Platform::Tweening::Ease::Linear);
  engine.Step(0.5f);
  // A 0.5 s step at half speed is 0.25 s of scaled time, a quarter of the one-second linear tween
  // from 0 to 1.
  EXPECT_FLOAT_EQ(v, 0.25f);
}

// A stand-in for the game's touch dispatcher: world touches only when not over the interface.
struct WorldTouches : Component {
  // Counts a touch only in the frame it begins, so holding or moving it adds nothing, and looks at
  // the first touch alone.
  void Update(float) override {
    auto* e = Engine::Current();
    if (e->GetInput().TouchCount() == 0) return;
    const Touch& t = e->GetInput().GetTouch(0);
    if (t.phase == TouchPhase::Began && !e->IsOverInterface(t.position)) ++began;
  }
  int began = 0;
};

class HeadlessEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineOptions o;
    o.headless = true;
    o.width = 540;
    o.height = 960;
    engine = std::make_unique<Engine>(o);
    ASSERT_TRUE(engine->Init());
    // The builder runs inside LoadSceneNow, which is what fills world, buttonNode and button; the
    // tests may use them as soon as SetUp ends.
    engine->RegisterScene("s", [this](Engine& e, Scene&) {
      world = e.CreateNode("world")->AddComponent<WorldTouches>();
      Node* canvas = e.CreateCanvas("canvas");
      buttonNode = e.CreateNode("button", canvas);
      buttonNode->Rect().sizeDelta = {400, 200};  // centred: 340..740 x 860..1060 canvas units
      buttonNode->AddComponent<Image>();
      button = buttonNode->AddComponent<Button>();
      button->onClick.AddListener([this] { ++clicks; });
      button->onPointerDown.AddListener([this] { ++downs; });
    });
    engine->LoadSceneNow("s");
  }
  void TearDown() override {
    // The engine goes first, while the tween, runner and frame state its hooks use is still in
    // place; the base class then clears that state.
    engine.reset();
    EngineTest::TearDown();
  }
  // Takes reference coordinates, 1080 x 1920 with the centre at {540, 960}, twice the screen's
  // size. Press and release get a step each, so the engine sees them in separate frames.
  void Tap(Vector2 reference) {
    engine->InjectPointer(ScriptEntry::Kind::Down, reference);
    engine->Step(0.016f);
    engine->InjectPointer(ScriptEntry::Kind::Up, reference);
    engine->Step(0.016f);
  }
  std::unique_ptr<Engine> engine;
  WorldTouches* world = nullptr;
  Node* buttonNode = nullptr;
  Button* button = nullptr;
  int clicks = 0, downs = 0;
};

TEST_F(HeadlessEngineTest, ATouchOnAButtonClicksItAndDoesNotReachTheWorld) {
  Tap({540, 960});
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(world->began, 0);

  // y = 300 is above the button's 860..1060, so the touch goes to the world instead.
  Tap({540, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(world->began, 1);

  // Pressed on the button, released elsewhere: no click.
  engine->InjectPointer(ScriptEntry::Kind::Down, {540, 960});
  engine->Step(0.016f);
  engine->InjectPointer(ScriptEntry::Kind::Move, {540, 300});
  engine->Step(0.016f);
  engine->InjectPointer(ScriptEntry::Kind::Up, {540, 300});
  engine->Step(0.016f);
  // The press alone raises downs from 1 to 2, while clicks stays at 1 because the release came
  // outside the button.
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(clicks, 1);

  button->interactable = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(world->began, 1) << "a disabled button still covers the world";
}

TEST_F(HeadlessEngineTest, CoversGroupsAndOverridingCanvasesDecideWhoIsHit) {
  Node* canvas = engine->ActiveScene().Find("canvas");
  // Created after the button under the same canvas, so it is drawn later and lies on top. Anchors
  // from 0 to 1 with no extra size make it fill the canvas.
  Node* cover = engine->CreateNode("cover", canvas);
  cover->Rect().anchorMin = {0, 0};
  cover->Rect().anchorMax = {1, 1};
  cover->Rect().sizeDelta = {0, 0};
  cover->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  Tap({540, 960});
  EXPECT_EQ(clicks, 0) << "the cover is drawn over the button";

  auto* own = buttonNode->AddComponent<Canvas>();
  own->overrideSorting = true;
  own->sortingOrder = 1;
  Tap({540, 960});
  EXPECT_EQ(clicks, 1) << "its own canvas lifts the button above the cover";

  auto* group = cover->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  // Puts the button back under the cover, so the next click can only come from the group letting
  // the touch through.
  own->overrideSorting = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 2) << "a group that does not block lets touches through";

  auto* buttonGroup = buttonNode->AddComponent<CanvasGroup>();
  // The button's own interactable flag stays true; the group alone disables it, which is why
  // IsInteractable is asked rather than the field.
  buttonGroup->interactable = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button->IsInteractable());
}

TEST_F(HeadlessEngineTest, ScrollViewsDragTheirContentAndCancelTheButtonPress) {
  Node* canvas = engine->ActiveScene().Find("canvas");
  buttonNode->SetActive(false);
  Node* view = engine->CreateNode("view", canvas);
  view->Rect().sizeDelta = {800, 400};
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollView>();
  Node* content = engine->CreateNode("content", view);
  // Anchor and pivot both sit at the top centre, so position 0 lines the content's top up with the
  // view's, and a larger y moves the content up.
  content->Rect().anchorMin = content->Rect().anchorMax = {0.5f, 1};
  content->Rect().pivot = {0.5f, 1};
  content->Rect().sizeDelta = {800, 1000};
  scroll->content = content;
  Node* item = engine->CreateNode("item", content);
  item->Rect().sizeDelta = {200, 100};
  item->AddComponent<Image>();
  int itemClicks = 0;
  item->AddComponent<Button>()->onClick.AddListener([&] { ++itemClicks; });
  scroll->Clamp();
  // The content's middle is 500 below its top, so 300 up puts the item's centre 200 below the top,
  // halfway down the 400 high view.
  item->Rect().anchoredPosition = {0, 300};  // inside the viewport
  // The screen is half the reference size.
  Vector2 centre = Space::CanvasToScreen(item->WorldMatrix().Apply({0, 0}));
  Vector2 ref{centre.x * 2, centre.y * 2};
  Tap(ref);
  EXPECT_EQ(itemClicks, 1);

  engine->InjectPointer(ScriptEntry::Kind::Down, ref);
  engine->Step(0.016f);
  // Reference y grows downwards, so a smaller y drags upwards.
  engine->InjectPointer(ScriptEntry::Kind::Move, {ref.x, ref.y - 200});
  engine->Step(0.016f);
  engine->InjectPointer(ScriptEntry::Kind::Up, {ref.x, ref.y - 200});
  engine->Step(0.016f);
  EXPECT_EQ(itemClicks, 1) << "a drag is not a click";
  EXPECT_NEAR(content->AnchoredPosition().y, 200, 1e-3f) << "dragged up by 200 reference pixels";
  engine->InjectPointer(ScriptEntry::Kind::Down, ref);
  engine->Step(0.016f);
  // The content already stands at 200, and 1600 more would take it to 1800. The limit is the
  // hidden part of the content: 1000 - 400 = 600.
  engine->InjectPointer(ScriptEntry::Kind::Move, {ref.x, ref.y - 1600});
  engine->Step(0.016f);
  engine->InjectPointer(ScriptEntry::Kind::Up, {ref.x, ref.y - 1600});
  engine->Step(0.016f);
  EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f) << "clamped at the content's end";
}

TEST_F(HeadlessEngineTest, SortingOrderDecidesWhichSpriteIsOnTop) {
  buttonNode->SetActive(false);
  auto makeSprite = [&](Color c, int order) {
    Platform::PixelImage img(100, 100);
    for (int i = 0; i < 100 * 100; ++i) {
      img.rgba[i * 4 + 0] = static_cast<std::uint8_t>(c.r * 255);
      img.rgba[i * 4 + 1] = static_cast<std::uint8_t>(c.g * 255);
      img.rgba[i * 4 + 2] = static_cast<std::uint8_t>(c.b * 255);
      img.rgba[i * 4 + 3] = 255;
    }
    auto* sr = engine->CreateNode("sprite")->AddComponent<SpriteRenderer>();
    sr->sprite = MakeSprite(std::move(img));
    sr->sortingOrder = order;
    return sr;
  };
  // Red is created first but has the higher order, so seeing red at the centre shows that
  // sortingOrder wins over creation order.
  makeSprite({1, 0, 0, 1}, 1);
  auto* blue = makeSprite({0, 0, 1, 1}, 0);
  engine->Step(0.016f);
  auto px = engine->ReadPixels();
  ASSERT_EQ(px.width, 540);
  const auto* centre = px.At(270, 480);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[2], 0);
  blue->sortingOrder = 2;
  blue->color.a = 0.5f;
  engine->Step(0.016f);
  px = engine->ReadPixels();
  // Blue at half opacity now lies over red, so both channels come to about 255 / 2.
  EXPECT_NEAR(px.At(270, 480)[0], 128, 2);
  EXPECT_NEAR(px.At(270, 480)[2], 128, 2);
  // 1 world unit = 50 px here: a point 40 px off centre is outside the 50 px sprites.
  EXPECT_NE(px.At(270 + 40, 480)[0], 255);
}

// A picture placed at NaN, an infinity or beyond any screen (from a damaged layout, say) is not drawn,
// and the rest of the frame is.
TEST_F(HeadlessEngineTest, APictureAtNoFinitePlaceIsLeftOutOfTheFrame) {
  buttonNode->SetActive(false);
  Platform::PixelImage img(100, 100);
  std::fill(img.rgba.begin(), img.rgba.end(), 255);
  auto* shown = engine->CreateNode("shown")->AddComponent<SpriteRenderer>();
  shown->sprite = MakeSprite(img);
  engine->Step(0.016f);
  const auto alone = engine->ReadPixels();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity(),
              largest = std::numeric_limits<float>::max();
  for (Platform::Vector3 at :
       {Platform::Vector3{nan, 0, 0}, Platform::Vector3{0, inf, 0}, Platform::Vector3{-inf, 0, 0},
        Platform::Vector3{largest, largest, 0}, Platform::Vector3{0, 1e20f, 0}}) {
    Node* node = engine->CreateNode("far");
    node->AddComponent<SpriteRenderer>()->sprite = MakeSprite(img);
    node->SetLocalPosition(at);
    engine->Step(0.016f);
    EXPECT_TRUE(engine->ReadPixels().rgba == alone.rgba) << at.x << ", " << at.y;
    node->Destroy();
  }
}

TEST_F(HeadlessEngineTest, LosingFocusPausesAndRegainingItResumes) {
  std::vector<bool> seen;
  engine->hooks.pause = [&](bool p) { seen.push_back(p); };
  engine->InjectFocus(false);
  // The second loss arrives before any step, and the hook must still be called with true only
  // once.
  engine->InjectFocus(false);
  engine->Step(0.016f);
  engine->InjectFocus(true);
  engine->Step(0.016f);
  EXPECT_EQ(seen, (std::vector<bool>{true, false})) << "a repeated focus loss pauses once";
}

// A label never draws past its rectangle: one line shrinks to its width, wrapped lines break first
// and shrink only when they are taller than it; a label on no width keeps its size.
TEST_F(HeadlessEngineTest, LabelsFitTheirRectangle) {
  Node* canvas = engine->ActiveScene().Find("canvas");
  const float scale = Space::Get().canvasScale;
  auto makeLabel = [&](Vector2 box, bool wrap, const char* text) {
    Node* n = engine->CreateNode("label", canvas);
    n->Rect().sizeDelta = box;
    auto* t = n->AddComponent<Text>();
    t->fontSize = 40;
    t->wrap = wrap;
    t->outlineWidth = 4;
    t->SetText(text);
    return t;
  };
  const char* kLong = "one two three <b>four</b> five six";
  auto* unbounded = makeLabel({0, 0}, false, kLong);
  auto* line = makeLabel({300, 60}, false, kLong);
  auto* wrapped = makeLabel({300, 400}, true, kLong);
  auto* tallWrapped = makeLabel({300, 60}, true, kLong);
  auto* shortLine = makeLabel({300, 10}, false, "one");
  engine->Step(0.016f);
  ASSERT_GT(unbounded->layout.size.x, 300 * scale);
  EXPECT_EQ(unbounded->layout.fit, 1);

  EXPECT_LE(line->layout.size.x, 300 * scale);
  EXPECT_GT(line->layout.size.x, 0.8f * 300 * scale) << "shrunk no more than it must (in whole font pixels)";
  EXPECT_LT(line->layout.fit, 1);

  EXPECT_LE(wrapped->layout.size.x, 300 * scale);
  EXPECT_GE(wrapped->layout.lines, 2);
  EXPECT_EQ(wrapped->layout.fit, 1) << "lines that fit once broken keep their size";

  EXPECT_LE(tallWrapped->layout.size.x, 300 * scale);
  EXPECT_LE(tallWrapped->layout.size.y, 60 * scale);
  EXPECT_LT(tallWrapped->layout.fit, wrapped->layout.fit);

  EXPECT_EQ(shortLine->layout.fit, 1) << "one line is held to its width only";

  // A longer text shrinks again; a short one is back at its own size.
  line->SetText("one");
  engine->Step(0.016f);
  EXPECT_EQ(line->layout.fit, 1);
  const auto pictures = line->layout.pieces[0].texture;
  line->GetNode()->Rect().sizeDelta = {200, 60};
  engine->Step(0.016f);
  EXPECT_EQ(line->layout.pieces[0].texture, pictures) << "a text that still fits keeps its pictures";
  line->GetNode()->Rect().sizeDelta = {20, 60};
  engine->Step(0.016f);
  EXPECT_LE(line->layout.size.x, 20 * scale);
}

// Tinting an orange button darker made it brown: one that can not be pressed is grey, and so is
// what it holds, its caption too.
TEST_F(HeadlessEngineTest, AButtonThatCanNotBePressedIsGreyWithWhatItHolds) {
  buttonNode->GetComponent<Image>()->color = {1, 0.55f, 0.1f, 1};
  Node* icon = engine->CreateNode("icon", buttonNode);
  icon->Rect().sizeDelta = {60, 60};
  icon->Rect().anchoredPosition = {120, 0};
  icon->AddComponent<Image>()->color = {0.1f, 0.4f, 1, 1};
  auto at = [&](Node* n) {
    const Vector2 p = Space::CanvasToScreen(n->WorldMatrix().Apply({0, 0}));
    const auto img = engine->ReadPixels();
    const auto* px = img.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  auto spread = [](std::array<int, 3> c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
  };
  engine->Step(0.016f);
  ASSERT_GT(spread(at(buttonNode)), 150);
  ASSERT_GT(spread(at(icon)), 150);
  button->interactable = false;
  engine->Step(0.016f);
  EXPECT_LE(spread(at(buttonNode)), 2);
  EXPECT_LE(spread(at(icon)), 2);
  EXPECT_GT(at(buttonNode)[0], 100) << "grey, not dark";
  button->interactable = true;
  engine->Step(0.016f);
  EXPECT_GT(spread(at(buttonNode)), 150) << "its colours come back";
}

TEST_F(HeadlessEngineTest, ALabelIsLaidOutAgainOnlyWhenItsTextOrStyleChanges) {
  Node* n = engine->CreateNode("label", engine->ActiveScene().Find("canvas"));
  n->Rect().sizeDelta = {600, 100};
  auto* t = n->AddComponent<Text>();
  t->SetText("Score 100");
  engine->Step(0.016f);
  ASSERT_FALSE(t->layout.pieces.empty());
  const auto first = t->layout.pieces[0].texture;
  engine->Step(0.016f);
  EXPECT_EQ(t->layout.pieces[0].texture, first) << "an unchanged label keeps its pictures";
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"text", [&] { t->SetText("Score 200"); }},
      {"size", [&] { t->fontSize = 60; }},
      {"bold", [&] { t->bold = true; }},
      {"outline", [&] { t->outlineWidth = 3; }},
  };
  for (const auto& [what, change] : changes) {
    // Read again for each change, since the changes add up and each must replace the texture left
    // by the one before it.
    const auto before = t->layout.pieces[0].texture;
    change();
    engine->Step(0.016f);
    ASSERT_FALSE(t->layout.pieces.empty()) << what;
    EXPECT_NE(t->layout.pieces[0].texture, before) << what;
  }
}

// Labels kept over a frame are made from their pictures on a later launch: all of a label's pieces
// or none, and only under the names they were kept with. Labels made from them are kept again, so
// that what is kept always holds every label shown while keeping.
TEST_F(HeadlessEngineTest, KeptLabelsAreMadeFromTheirPicturesWhenWholeAndNamedAsTaken) {
  namespace Labels = Platform::Engine::LabelCache;
  Labels::Clear();
  auto addLabel = [&](const std::string& text, float outline) {
    Node* n = engine->CreateNode(text, engine->ActiveScene().Find("canvas"));
    n->Rect().sizeDelta = {600, 100};
    auto* t = n->AddComponent<Text>();
    t->outlineWidth = outline;
    t->SetText(text);
    return t;
  };
  Labels::Record();
  Text* plain = addLabel("Score 100", 0);
  Text* outlined = addLabel("STAGE 1", 3);
  engine->Step(0.016f);
  const std::vector<Platform::Art::ArtImage> taken = Labels::Kept();
  ASSERT_EQ(taken.size(), 3u) << "one piece, and an outline with its fill";
  const auto fresh = [](const Text* t) {
    std::vector<Platform::PixelImage> images;
    for (const auto& p : t->layout.pieces) images.push_back(p.texture->Image());
    return images;
  };
  const auto plainFresh = fresh(plain), outlinedFresh = fresh(outlined);
  // Every kept picture is painted over, so a label made from them tells itself from a fresh one.
  std::vector<Platform::Art::ArtImage> painted;
  for (const auto& picture : taken) {
    auto img = std::make_shared<Platform::PixelImage>(*picture.pixels);
    std::fill(img->rgba.begin(), img->rgba.end(), 200);
    painted.push_back({picture.name, img, picture.kind, picture.numbers});
  }
  auto named = [&](const std::string& text) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < painted.size(); ++i)
      if (painted[i].name.ends_with("|" + text)) at.push_back(i);
    return at;
  };
  ASSERT_EQ(named("Score 100").size(), 1u);
  ASSERT_EQ(named("STAGE 1").size(), 2u);
  const auto outlineIndex = named("STAGE 1");
  struct Case {
    const char* what;
    std::function<std::vector<Platform::Art::ArtImage>()> pictures;
    bool plainKept, outlinedKept;
  };
  auto without = [&](std::size_t drop) {
    auto out = painted;
    out.erase(out.begin() + static_cast<long>(drop));
    return out;
  };
  const std::size_t plainIndex = named("Score 100")[0];
  // The plain label's piece changed by `change`.
  auto changed = [&](std::function<void(Platform::Art::ArtImage&)> change) {
    return [&painted, plainIndex, change] {
      auto out = painted;
      change(out[plainIndex]);
      return out;
    };
  };
  // The plain label's piece with number k (index, count, x, y, outline, r, g, b, a, width, height) set.
  auto withNumber = [&](std::size_t k, float value) {
    return changed([k, value](Platform::Art::ArtImage& piece) { piece.numbers[k] = value; });
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), largest = std::numeric_limits<float>::max(),
              infinite = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"all of them", [&] { return painted; }, true, true},
      {"a piece missing", [&] { return without(outlineIndex[1]); }, true, false},
      {"not a label",
       changed([](Platform::Art::ArtImage& piece) { piece.kind = Platform::Art::ArtKind::Shape; }), false,
       true},
      {"a number short", changed([](Platform::Art::ArtImage& piece) { piece.numbers.pop_back(); }), false,
       true},
      {"a count of half a piece", withNumber(1, 1.5f), false, true},
      {"a piece past the count", withNumber(0, 1), false, true},
      {"a negative piece", withNumber(0, -1), false, true},
      {"cut short", changed([](Platform::Art::ArtImage& piece) { piece.name = "56|0|0"; }), false, true},
      {"more pieces than any text has", withNumber(1, 2147483648.f), false, true},
      {"a NaN offset", withNumber(2, nan), false, true},
      {"the largest float as an offset", withNumber(3, largest), false, true},
      {"an outline of 2", withNumber(4, 2), false, true},
      {"an infinite width", withNumber(9, infinite), false, true},
      {"a NaN height", withNumber(10, nan), false, true},
      {"a colour channel of 2", withNumber(6, 2), false, true},
  };
  for (const auto& c : cases) {
    Labels::Clear();
    Labels::Seed(c.pictures());
    Text* p = addLabel("Score 100", 0);
    Text* o = addLabel("STAGE 1", 3);
    engine->Step(0.016f);
    auto check = [&](const Text* t, const std::vector<Platform::PixelImage>& freshImages, bool kept) {
      ASSERT_EQ(t->layout.pieces.size(), freshImages.size()) << c.what;
      for (std::size_t i = 0; i < freshImages.size(); ++i) {
        const auto& shown = t->layout.pieces[i].texture->Image().rgba;
        EXPECT_EQ(shown,
                  kept ? std::vector<std::uint8_t>(freshImages[i].rgba.size(), 200) : freshImages[i].rgba)
            << c.what << ", " << t->GetText() << " piece " << i;
      }
    };
    check(p, plainFresh, c.plainKept);
    check(o, outlinedFresh, c.outlinedKept);
    EXPECT_EQ(o->layout.size, outlined->layout.size) << c.what;
    p->GetNode()->Destroy();
    o->GetNode()->Destroy();
  }

  Labels::Clear();
  Labels::Seed(painted);
  Labels::Record();
  addLabel("Score 100", 0);
  engine->Step(0.016f);
  Labels::Stop();
  addLabel("Score 200", 0);
  engine->Step(0.016f);
  const auto kept = Labels::Kept();
  ASSERT_EQ(kept.size(), 1u) << "the label made from its pictures, and not the one laid out after Stop";
  EXPECT_EQ(kept[0].name, painted[plainIndex].name);
  EXPECT_EQ(kept[0].pixels->rgba, painted[plainIndex].pixels->rgba);
  Labels::Clear();
}

// A sliced picture is drawn in nine parts: its corners at the canvas's scale, its edges stretched along
// themselves, its middle both ways; turned, it is the same picture stretched whole. On this screen a
// canvas unit is half a pixel, and a texture pixel of this sprite two units: the corners keep their
// pixels.
TEST_F(HeadlessEngineTest, SlicedPicturesKeepTheirCornersAndStretchTheRest) {
  buttonNode->SetActive(false);
  Platform::PixelImage img(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      std::uint8_t* p = img.At(x, y);
      p[0] = static_cast<std::uint8_t>(40 * x + 10), p[1] = static_cast<std::uint8_t>(40 * y + 10), p[2] = 99;
      p[3] = 255;
    }
  auto sprite = MakeSprite(img, 50);
  sprite->border = {2, 2, 2, 2};
  Node* canvas = engine->ActiveScene().Find("canvas");
  auto place = [&](const char* name, SpritePtr s, float x, float degrees) {
    Node* n = engine->CreateNode(name, canvas);
    n->Rect().sizeDelta = {80, 40};  // 40 x 20 pixels
    n->Rect().anchoredPosition = {x, 0};
    n->SetLocalRotation(degrees);
    n->AddComponent<Image>()->sprite = std::move(s);
  };
  place("flat", sprite, -200, 0);
  // The picture the parts make, drawn whole and unsliced, beside the sliced one turned.
  Platform::PixelImage whole(40, 20);
  auto from = [](int at, int size) { return at < 2 ? at : at >= size - 2 ? 5 - (size - at) : 2; };
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      std::copy(img.At(from(x, 40), from(y, 20)), img.At(from(x, 40), from(y, 20)) + 4, whole.At(x, y));
  place("turned", sprite, 100, 90);
  place("whole turned", MakeSprite(whole, 50), 300, 90);
  engine->Step(0.016f);
  const auto frame = engine->ReadPixels();
  // The flat one's rectangle: centred 100 pixels left of the screen's middle.
  const int left = 270 - 100 - 20, top = 480 - 10;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint8_t* want = whole.At(x, y);
      const std::uint8_t* got = frame.At(left + x, top + y);
      ASSERT_TRUE(std::equal(want, want + 3, got)) << "at " << x << "," << y;
    }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) {
      const std::uint8_t* a = frame.At(270 + 50 - 10 + x, 480 - 20 + y);
      const std::uint8_t* b = frame.At(270 + 150 - 10 + x, 480 - 20 + y);
      ASSERT_TRUE(std::equal(a, a + 3, b)) << "turned, at " << x << "," << y;
    }
}

// The renderer's own blends of tinted, scaled and translucent pictures and of a dimming cover follow
// dst = src * srcA + dst * (1 - srcA) for every pixel, whatever the picture's width.
TEST_F(HeadlessEngineTest, BlendsOfTintedScaledPicturesAndCoversFollowTheAlphaFormula) {
  buttonNode->SetActive(false);
  engine->MainCamera().background = {0.2f, 0.4f, 0.6f, 1};
  const int w = 21, h = 9;
  Platform::PixelImage img(w, h);
  // 97 is odd, so the bytes run through all 256 values before they repeat, and the 756 bytes of
  // the picture cover every one of them.
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 97 % 256);
  for (int x = 0; x < w; ++x) img.At(x, 0)[3] = x % 2 ? 255 : 0;  // fully opaque and fully clear too
  const Color tint{0.8f, 0.6f, 1, 0.9f};
  // 1 world unit = 50 px: drawn at 2 px a pixel (scaled) and at 1 px a pixel.
  struct Placed {
    float pixelsPerUnit;
    Vector2 at;  // world
    int scale;
  };
  // At 50 px a unit, 25 picture pixels per unit draw each one 2 px wide, and 50 draw it 1 px wide.
  // The sprites stand 2 units above and below the centre, so they do not overlap.
  const Placed placed[2] = {{25, {0, 2}, 2}, {50, {0, -2}, 1}};
  for (const Placed& p : placed) {
    auto* sr = engine->CreateNode("sprite")->AddComponent<SpriteRenderer>();
    // The picture is passed without a move because check still reads its pixels as the source of
    // the expected values.
    sr->sprite = MakeSprite(img, p.pixelsPerUnit);
    sr->color = tint;
    sr->GetNode()->SetLocalPosition({p.at.x, p.at.y, 0});
  }
  // Works in whole bytes, and each division drops its fraction. The small errors add up over the
  // layers, hence the tolerance of 2 below.
  auto blend = [](int s, int a, int d) { return s * a / 255 + (255 - a) * d / 255; };
  auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  const int mod[4] = {byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)};
  // The background colour in bytes: 0.2, 0.4 and 0.6 times 255.
  const int bg[3] = {51, 102, 153};
  auto check = [&](const Platform::PixelImage& frame, int coverAlpha) {
    for (const Placed& p : placed) {
      // The screen centre is 270, 480. The scaled sprite is 42 px wide and starts at 270 - 21 =
      // 249; the other starts at 259.5, rounded to 260. World y points up and pixel rows count
      // down, so y is subtracted for the top.
      const int left = static_cast<int>(std::lround(270 - w * p.scale / 2.f));
      const int top = static_cast<int>(std::lround(480 - p.at.y * 50 - h * p.scale / 2.f));
      for (int y = 0; y < h * p.scale; ++y)
        for (int x = 0; x < w * p.scale; ++x) {
          const std::uint8_t* s = img.At(x / p.scale, y / p.scale);
          const std::uint8_t* got = frame.At(left + x, top + y);
          const int a = s[3] * mod[3] / 255;
          for (int c = 0; c < 3; ++c) {
            // Follows the drawing order from the inside out: the tinted sprite over the
            // background, then black over the result. A coverAlpha of 0 leaves the inner value as
            // it is, so the same check serves the frame without a cover.
            const int want = blend(0, coverAlpha, blend(s[c] * mod[c] / 255, a, bg[c]));
            ASSERT_NEAR(got[c], want, 2) << "channel " << c << " at " << x << "," << y << " of x" << p.scale;
          }
        }
    }
  };
  engine->Step(0.016f);
  check(engine->ReadPixels(), 0);

  Platform::PixelImage black(8, 8);
  for (std::size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
  Node* cover = engine->CreateNode("cover", engine->CreateCanvas("cover canvas"));
  cover->Rect().anchorMin = {0, 0};
  cover->Rect().anchorMax = {1, 1};
  auto* image = cover->AddComponent<Image>();
  image->sprite = MakeSprite(std::move(black));
  image->color = {1, 1, 1, 0.5f};
  engine->Step(0.016f);
  // 0.5 * 255 is 127.5, which rounds to 128, so the cover leaves 127 / 255 of what lies below it.
  check(engine->ReadPixels(), byte(0.5f));
}

TEST_F(HeadlessEngineTest, ATextureOutlivingItsEngineIsFreedSafely) {
  auto* sr = engine->CreateNode("sprite")->AddComponent<SpriteRenderer>();
  Platform::PixelImage img(16, 16);
  std::fill(img.rgba.begin(), img.rgba.end(), 255);
  sr->sprite = MakeSprite(std::move(img));
  SpritePtr kept = sr->sprite;  // as a cache of generated art keeps it
  engine->Step(0.016f);
  // Without an upload there would be no handle to release, and the rest of the test would prove
  // nothing.
  ASSERT_NE(kept->texture->handle, nullptr) << "drawn, so uploaded";
  engine.reset();  // the renderer ends, and its textures with it
  kept.reset();    // must not free the upload a second time
  SUCCEED();
}

TEST(RichTextTest, ParsesTheSupportedTags) {
  // The size tag sits inside the colour tag, so "d" must take the new size and keep the red of the
  // tag around it. The line break starts a second list of pieces.
  auto lines = Text::Parse("a<b>b</b><color=#FF0000>c<size=20>d</size></color>\n<i>e", true, 40, false);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 4u);
  EXPECT_EQ(lines[0][0].text, "a");
  EXPECT_FALSE(lines[0][0].bold);
  EXPECT_TRUE(lines[0][1].bold);
  EXPECT_EQ(lines[0][2].text, "c");
  EXPECT_TRUE(lines[0][2].colored);
  EXPECT_EQ(lines[0][2].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(lines[0][3].size, 20);
  EXPECT_EQ(lines[0][3].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(lines[1][0].text, "<i>e") << "unknown tags are shown as written";
  EXPECT_EQ(Text::Parse("<b>x</b>", false, 40, false)[0][0].text, "<b>x</b>");
  // A known tag with an unreadable value is also kept as plain text.
  EXPECT_EQ(Text::Parse("<color=#XYZ>x", true, 40, false)[0][0].text, "<color=#XYZ>x");
}

}  // namespace
