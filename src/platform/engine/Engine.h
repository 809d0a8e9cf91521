#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/engine/Touch.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

namespace Platform::Engine {

// One timed input of a headless script; positions in reference-canvas pixels (1080 x 1920).
struct ScriptEntry {
  enum class Kind { Tap, Down, Move, Up, Key, Text };
  float at = 0;
  Kind kind = Kind::Tap;
  Vector2 position;
  std::string key;
  std::string text;  // Text: typed, then Enter
};
// Whether `name` names a key, spelled as Input::KeyDown spells them.
bool IsKeyName(const std::string& name);

struct ScreenshotRequest {
  std::string path;
  std::int64_t frame = -1;  // -1: the last frame
};

// Edges of the screen that the interface keeps clear.
struct SafeArea {
  float top = 0, right = 0, bottom = 0, left = 0;
};

struct EngineOptions {
  int width = 540;
  int height = 960;
  bool headless = false;
  std::optional<float> fixedDt;
  std::optional<std::int64_t> frames;
  std::vector<ScreenshotRequest> screenshots;
  std::vector<ScriptEntry> script;
  // When set, `frames`, the screenshots' frame numbers and the script's times count from this moment
  // of the game's (see Engine::Reach) instead of from the first frame, so that a run waits for the
  // game however long its background work takes; one that has not reached it after `startWithin`
  // real seconds fails.
  std::string startAt;
  double startWithin = 120;
  // Reference pixels at each edge kept clear, as a phone's notch and home bar would (desktop runs;
  // the browser's page measures its own).
  SafeArea safeArea;
  int targetFrameRate = 60;
  bool vsync = true;
  std::string title = "Tessel";
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

class Input;

// Where the loop hands each frame to the layers above (all optional).
struct FrameHooks {
  std::function<void(float unscaledDt)> begin;
  std::function<void()> update;      // after the scene objects' updates, before tweens
  std::function<void()> lateUpdate;  // after the scene objects' late updates
  std::function<void()> endOfFrame;  // after rendering
  std::function<void(bool paused)> pause;
  std::function<float()> timeScale;  // scales dt for scene objects and tweens; 1 when unset
  // Sees the frame's whole input first. While it returns true, the game and its interface get none
  // of it: the touches they had end as cancelled, and touches begun meanwhile stay hidden.
  std::function<bool(const Input&)> captureInput;
};

// Input seen by this frame.
class Input {
 public:
  int TouchCount() const { return static_cast<int>(_touches.size()); }
  const Touch& GetTouch(int index) const { return _touches.at(static_cast<std::size_t>(index)); }
  const std::vector<Touch>& Touches() const { return _touches; }
  bool MouseButtonDown(int button) const { return button == 0 && _mouseDown; }
  bool MouseButtonUp(int button) const { return button == 0 && _mouseUp; }
  bool MouseButton(int button) const { return button == 0 && _mouseHeld; }
  Vector2 MousePosition() const { return _mouse; }
  // Key names as SDL spells them: "Escape", "Space", "A", ...
  bool KeyDown(const std::string& name) const;
  // KeyDown, or the key's auto-repeat while it is held.
  bool KeyTyped(const std::string& name) const;
  // Text typed this frame (UTF-8), while text input is on.
  const std::string& TextTyped() const { return _text; }
  // Wheel steps this frame; positive scrolls up.
  float MouseWheel() const { return _wheel; }
  // Three fingers went down together and lifted again, this frame.
  bool ThreeFingerTap() const { return _threeFingerTap; }

 private:
  friend class Engine;
  std::vector<Touch> _touches;
  bool _mouseDown = false, _mouseUp = false, _mouseHeld = false;
  Vector2 _mouse;
  std::vector<std::string> _keys;
  std::vector<std::string> _typedKeys;
  std::string _text;
  float _wheel = 0;
  bool _threeFingerTap = false;
};

// The orthographic camera: `orthoSize` is half the visible height in world units.
class Camera {
 public:
  float orthoSize = 9.6f;
  Vector2 position{};
  Color background{0.12f, 0.14f, 0.2f, 1};
  float Aspect() const;
  Vector2 ScreenToWorld(Vector2 screen) const;
  Vector2 WorldToScreen(Vector2 world) const;
};

struct DrawItem;

// The application: window (or off-screen target), frame loop, scenes, input, interface events.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine alive now, or nullptr.
  static Engine* Current();

  // Opens the window or the off-screen target; false (logged) on failure.
  bool Init();
  const EngineOptions& Options() const { return _options; }

  using SceneBuilder = std::function<void(Engine&, Scene&)>;
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return _builders.count(name) > 0; }
  std::vector<std::string> SceneNames() const;
  // Switches at the end of the current frame; an unknown name is logged and ignored.
  void LoadScene(const std::string& name);
  // Switches at once (the first scene, and tests).
  void LoadSceneNow(const std::string& name);
  Scene& ActiveScene() { return *_scene; }
  Scene& PersistentScene() { return *_persistent; }
  // Under `parent`, or at the root of the active scene.
  Node* CreateNode(const std::string& name, Node* parent = nullptr);
  // Moves a root-level node to the persistent scene, which survives every switch.
  void MarkPersistent(Node* node);
  // A root interface canvas; interface nodes go below it.
  Node* CreateCanvas(const std::string& name, int sortingOrder = 0);

  Camera& MainCamera() { return _camera; }
  const Input& GetInput() const { return _input; }
  Vector2 ScreenSize() const { return {static_cast<float>(_screenW), static_cast<float>(_screenH)}; }
  // Whether a screen point is over an interface element that catches touches.
  bool IsOverInterface(Vector2 screen);
  // The interface node hit at a screen point (topmost), or nullptr.
  Node* InterfaceHit(Vector2 screen);

  void SetTargetFrameRate(int fps) { _options.targetFrameRate = fps; }
  FrameHooks hooks;

  // Runs frames until quit (window closed, Quit(), or the --frames count). Returns an exit code.
  int Run();
  // One whole frame with the given unscaled dt.
  void Step(float dt);
  void Quit() { _quit = true; }
  bool QuitRequested() const { return _quit; }
  std::int64_t FrameCount() const { return _frame; }
  double Time() const { return _time; }
  // The game names a moment of its own as it comes (a screen waiting for the player, the first scene
  // shown); the run's counting starts after the frame that reaches the one it starts at.
  void Reach(const std::string& moment);
  // Frames since the run's start: the first frame, or the moment it starts at (0 until then).
  std::int64_t RunFrame() const { return _started ? _frame - _startFrame : 0; }
  // The run has had the frames it was given.
  bool FramesDone() const { return _options.frames && _started && RunFrame() >= *_options.frames; }

  // The last rendered frame.
  PixelImage ReadPixels();
  bool Screenshot(const std::string& path);
  // A PNG of the frame being built now, written once it is drawn.
  void RequestScreenshot(const std::string& path);

  // Text input (on a phone, the screen keyboard): typed text arrives in Input::TextTyped.
  void StartTextInput();
  void StopTextInput();
  // False (logged) when the system refuses.
  bool SetClipboardText(const std::string& text);
  std::string ClipboardText() const;

  // Internal: feeds SDL events as the platform would (used by the script runner).
  void InjectPointer(ScriptEntry::Kind kind, Vector2 referencePixels);
  void InjectKey(const std::string& name);
  void InjectText(const std::string& text);
  // Pushes the window's focus change, as the system does when the app is switched away from.
  void InjectFocus(bool focused);

 private:
  void PollInput();
  void ShareInput(bool captured);
  void ProcessInterfaceInput();
  void UpdateSpace();
  SafeArea Insets(float width, float height) const;
  void Render();
  void BuildDrawList(std::vector<DrawItem>& out, bool forHit);
  void SwitchScene(const std::string& name);
  void RunScript();
  void TakeScreenshots(bool last);

  EngineOptions _options;
  std::map<std::string, SceneBuilder> _builders;
  std::unique_ptr<Scene> _scene;
  std::unique_ptr<Scene> _persistent;
  std::optional<std::string> _pendingScene;
  Camera _camera;
  Input _raw;                             // as the system delivered it
  Input _input;                           // what the game sees
  std::set<std::int64_t> _sharedTouches;  // touches the game has seen begin and not yet end
  ThreeFingerTap _threeFingerTap;
  int _screenW = 0, _screenH = 0;
  bool _quit = false;
  bool _initialized = false;
  std::int64_t _frame = 0;
  double _time = 0;
  bool _started = false;  // the run's counting has begun
  std::int64_t _startFrame = 0;
  double _startTime = 0;
  std::size_t _scriptNext = 0;
  std::vector<ScriptEntry> _pendingUps;
  struct Pointer;
  std::map<std::int64_t, std::shared_ptr<Pointer>> _pointers;
  struct Sdl;
  std::unique_ptr<Sdl> _sdl;
};

}  // namespace Platform::Engine
