#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/stack.h>
#endif

#include "platform/engine/EngineInternals.h"
#include "platform/engine/Space.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"

namespace Platform::Engine {

namespace {

// Not owning: the constructor sets it and the destructor clears it.
Engine* g_current = nullptr;

// Without a display SDL falls back to drivers that draw into memory only: a window there is invisible.
// A driver the user named in SDL_VIDEODRIVER is their choice.
bool FellBackToNoDisplay() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // A variable set to an empty text counts as not set.
  if (chosen && *chosen) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

}  // namespace

Engine::Engine(EngineOptions options)
    : _options(std::move(options)),
      _scene(std::make_unique<Scene>("")),
      _persistent(std::make_unique<Scene>("DontDestroyOnLoad")),
      _sdl(std::make_unique<Sdl>()) {
  if (g_current) throw std::logic_error("Only one engine can run at a time");
  g_current = this;
  _screenW = _options.width;
  _screenH = _options.height;
  _started = _options.startAt.empty();
  SetFontPaths(_options.fontPath, _options.boldFontPath);
  UpdateSpace();
}

Engine::~Engine() {
  // Kill callbacks may still look at their objects, so tweens go before the scenes.
  Tweening::Tweens::KillAll();
  _scene->DestroyAll();
  _persistent->DestroyAll();
  // Quitting: every save is on disk before the process ends.
  BackgroundWriter::Shared().Flush();
  CloseFonts();
  // The renderer goes before the surface or window it draws to. Its end also frees its textures,
  // so the new generation below keeps textures that outlive the engine from using their old
  // uploads.
  if (_sdl->renderer) SDL_DestroyRenderer(_sdl->renderer);
  if (_sdl->target) SDL_FreeSurface(_sdl->target);
  if (_sdl->window) SDL_DestroyWindow(_sdl->window);
  NewRendererGeneration();
  if (_initialized) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

bool Engine::Init() {
  if (_initialized) return true;
  if (_options.headless) {
    // SDL picks its video driver in SDL_InitSubSystem, so the hint has to come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Otherwise SDL would also report each touch as a mouse event, and one finger would arrive
  // twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("Can not start the video system: {}", SDL_GetError());
    return false;
  }
  // Set before the steps that can still fail, so that the destructor shuts the subsystems down
  // after those failures too.
  _initialized = true;
  if (!_options.headless && FellBackToNoDisplay()) {
    Log::Error(
        "No display found: Tessel plays in a window. Run it on a desktop, or with --headless for a run "
        "without one.");
    return false;
  }
  NewRendererGeneration();
  if (_options.headless) {
    // The software renderer draws into this surface, and Render also blends into it directly.
    _sdl->target =
        SDL_CreateRGBSurfaceWithFormat(0, _options.width, _options.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (_sdl->target) _sdl->renderer = SDL_CreateSoftwareRenderer(_sdl->target);
  } else {
    _sdl->window =
        SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         _options.width, _options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_sdl->window) {
      Log::Error("Can not open the window: {}", SDL_GetError());
      return false;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (_options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    _sdl->renderer = SDL_CreateRenderer(_sdl->window, -1, flags);
    if (!_sdl->renderer) _sdl->renderer = SDL_CreateRenderer(_sdl->window, -1, SDL_RENDERER_SOFTWARE);
    if (_sdl->renderer) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(_sdl->renderer, &info);
      // Asking for sync does not guarantee it, least of all after the software fallback. Run paces
      // frames by what the renderer reports.
      _sdl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
  }
  if (!_sdl->renderer) {
    Log::Error("Can not create a renderer: {}", SDL_GetError());
    return false;
  }
  // Filled rectangles follow the renderer's blend mode; without blending, translucent panels would
  // come out solid.
  SDL_SetRenderDrawBlendMode(_sdl->renderer, SDL_BLENDMODE_BLEND);
  UpdateSpace();
  return true;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  if (!builder) throw std::logic_error("Scene builder can not be null");
  // A second builder under the same name replaces the first.
  _builders[name] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Unknown scene '{}'", name);
    return;
  }
  // Only noted here: Step switches at the end of the frame, when no component is running. Of
  // several requests in a frame the last one wins.
  _pendingScene = name;
}

// Switches before returning, so raw pointers to the old scene's nodes may dangle afterwards. Code
// running inside a node should use LoadScene.
void Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Unknown scene '{}'", name);
    return;
  }
  SwitchScene(name);
}

void Engine::SwitchScene(const std::string& name) {
  _pointers.clear();
  _scene->DestroyAll();
  // The next scene reads what the last one saved.
  BackgroundWriter::Shared().Flush();
  _scene = std::make_unique<Scene>(name);
  // The new scene is already in place, so nodes the builder creates without a parent land in it.
  // An unknown name would throw here, which is why both loading methods check HasScene first.
  _builders.at(name)(*this, *_scene);
}

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> names;
  for (const auto& [name, builder] : _builders) names.push_back(name);
  return names;
}

Node* Engine::CreateNode(const std::string& name, Node* parent) {
  return parent ? parent->GetScene()->CreateNode(name, parent) : _scene->CreateNode(name);
}

// The node's whole subtree moves along and then outlives scene changes, since SwitchScene destroys
// only the current scene.
void Engine::MarkPersistent(Node* node) {
  if (!node || node->GetScene() == _persistent.get()) return;
  if (node->Parent() != &node->GetScene()->Root())
    throw std::logic_error("Only a root-level node can be made persistent");
  node->SetParent(&_persistent->Root());
}

Node* Engine::CreateCanvas(const std::string& name, int sortingOrder) {
  Node* n = CreateNode(name);
  auto& r = n->Rect();
  r.pivot = {0, 0};
  r.anchoredPosition = Space::SafeOrigin();
  r.sizeDelta = Space::SafeSize();
  n->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  return n;
}

SafeArea Engine::Insets(float width, float height) const {
#ifdef __EMSCRIPTEN__
  // The page measures the browser's safe area in CSS pixels (web/page/boot.js).
  auto edge = [](int i) {
    return static_cast<float>(EM_ASM_DOUBLE(
        {
          var canvas = Module.canvas;
          var k = canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
          return ((Module.tesselSafeArea && Module.tesselSafeArea[$0]) || 0) * k;
        },
        i));
  };
  SafeArea a{edge(0), edge(1), edge(2), edge(3)};
#else
  // Given in reference pixels, as the rest of the layout is.
  const float k = Canvas::ScaleFor(width, height);
  SafeArea a{_options.safeArea.top * k, _options.safeArea.right * k, _options.safeArea.bottom * k,
             _options.safeArea.left * k};
#endif
  // Never more than half the screen at an edge, so that some layout always fits.
  a.top = std::clamp(a.top, 0.f, height / 2), a.bottom = std::clamp(a.bottom, 0.f, height / 2);
  a.left = std::clamp(a.left, 0.f, width / 2), a.right = std::clamp(a.right, 0.f, width / 2);
  return a;
}

void Engine::UpdateSpace() {
  if (_sdl && _sdl->renderer && _sdl->window) SDL_GetRendererOutputSize(_sdl->renderer, &_screenW, &_screenH);
  Space::Mapping m;
  m.screenWidth = static_cast<float>(std::max(1, _screenW));
  m.screenHeight = static_cast<float>(std::max(1, _screenH));
  const SafeArea insets = Insets(m.screenWidth, m.screenHeight);
  m.insetTop = insets.top, m.insetRight = insets.right, m.insetBottom = insets.bottom,
  m.insetLeft = insets.left;
  // The reference layout fits what the insets leave.
  m.canvasScale = Canvas::ScaleFor(std::max(1.f, m.screenWidth - insets.left - insets.right),
                                   std::max(1.f, m.screenHeight - insets.top - insets.bottom));
  m.orthoSize = _camera.orthoSize;
  m.cameraPosition = _camera.position;
  Space::Set(m);
}

void Engine::Reach(const std::string& moment) {
#ifdef __EMSCRIPTEN__
  // For the page's own tests, which wait for the game as the headless runs do.
  EM_ASM(
      {
        if (window.tesselStats) window.tesselStats.moments[UTF8ToString($0)] = performance.now();
      },
      moment.c_str());
#endif
  if (_started || moment != _options.startAt) return;
  _started = true;
  _startFrame = _frame;
  _startTime = _time;
  Log::Info("The run starts at {} (frame {})", moment, _frame);
}

void Engine::Step(float dt) {
  ++_frame;
  if (hooks.begin) hooks.begin(dt);
  UpdateSpace();
  RunScript();
  PollInput();
  ShareInput(hooks.captureInput && hooks.captureInput(_raw));
  ProcessInterfaceInput();
  float scale = hooks.timeScale ? hooks.timeScale() : 1.f;
  float sdt = dt * scale;
  _time += dt;
  _persistent->Update(sdt);
  _scene->Update(sdt);
  if (hooks.update) hooks.update();
  Tweening::Tweens::Update(sdt);
  _persistent->LateUpdate(sdt);
  _scene->LateUpdate(sdt);
  if (hooks.lateUpdate) hooks.lateUpdate();
  if (_initialized) Render();
  if (hooks.endOfFrame) hooks.endOfFrame();
  _persistent->CollectDestroyed();
  _scene->CollectDestroyed();
  if (_pendingScene) {
    std::string name = std::move(*_pendingScene);
    _pendingScene.reset();
    SwitchScene(name);
  }
}

#ifdef __EMSCRIPTEN__
// The browser calls each frame at its display rate. Run hands it the loop and leaves main() by an
// exception that runs no destructor, so the callers' objects (this engine among them) live as long as
// the page; their stack memory must stay theirs too, so the page moves the stack below them
// (Module.tesselStackBase, in web/page/pre.js) before anything else runs.
int Engine::Run() {
  if (!Init()) return 1;
  EM_ASM({ Module.tesselStackBase = $0; }, emscripten_stack_get_current());
  static double last = 0;
  last = emscripten_get_now();
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& engine = *static_cast<Engine*>(self);
        const double now = emscripten_get_now();
        const auto& options = engine.Options();
        float dt = options.fixedDt ? *options.fixedDt
                                   : std::clamp(static_cast<float>((now - last) / 1000.0), 0.f, 0.1f);
        last = now;
        try {
          engine.Step(dt);
        } catch (const std::exception& e) {
          Log::Error("Frame {} failed: {}", engine.FrameCount(), e.what());
        }
        if (engine.QuitRequested() || engine.FramesDone()) emscripten_cancel_main_loop();
      },
      this, 0, true);
  return 0;
}
#else
int Engine::Run() {
  if (!Init()) return 1;
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  const auto startBy =
      last + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(_options.startWithin));
  int rc = 0;
  while (!_quit) {
    auto now = clock::now();
    float dt = _options.fixedDt ? *_options.fixedDt
                                : std::clamp(std::chrono::duration<float>(now - last).count(), 0.f, 0.1f);
    last = now;
    try {
      Step(dt);
    } catch (const std::exception& e) {
      Log::Error("Frame {} failed: {}", _frame, e.what());
    }
    if (FramesDone()) break;
    if (!_started && clock::now() > startBy) {
      Log::Error("The run did not reach {} within {} s (frame {})", _options.startAt, _options.startWithin,
                 _frame);
      rc = 1;
      break;
    }
    // A presented frame waited for the display already when it syncs; one that presented nothing
    // sleeps until the next frame is due or an event arrives, whichever is first.
    if (!_options.fixedDt && (!_sdl->vsync || !_sdl->presented) && _options.targetFrameRate > 0) {
      auto budget = std::chrono::duration<double>(1.0 / _options.targetFrameRate);
      auto spent = clock::now() - now;
      if (spent < budget) {
        if (_sdl->presented)
          std::this_thread::sleep_for(budget - spent);
        else
          SDL_WaitEventTimeout(
              nullptr, static_cast<int>(std::chrono::duration<double, std::milli>(budget - spent).count()));
      }
    }
  }
  TakeScreenshots(true);
  return rc;
}
#endif

}  // namespace Platform::Engine
