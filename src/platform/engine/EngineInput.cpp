#include <algorithm>
#include <cmath>

#include "platform/engine/EngineInternals.h"
#include "platform/engine/Space.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/log/Log.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Platform::Engine {

// What a touch landed on when it began, kept in _pointers under its finger id until the touch
// ends. The links are weak, so a node destroyed under a held finger simply stops reacting.
struct Engine::Pointer {
  std::weak_ptr<Node> button;
  std::weak_ptr<Node> scroll;
  Vector2 start, last;
  bool dragging = false;
};

bool IsKeyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }

// The match is exact: "a" does not find the "A" that PollInput stores.
bool Input::KeyDown(const std::string& name) const {
  return std::find(_keys.begin(), _keys.end(), name) != _keys.end();
}

bool Input::KeyTyped(const std::string& name) const {
  return std::find(_typedKeys.begin(), _typedKeys.end(), name) != _typedKeys.end();
}

void Engine::InjectPointer(ScriptEntry::Kind kind, Vector2 ref) {
  int ww = _screenW, wh = _screenH;
  Uint32 windowId = 0;
  if (_sdl->window) {
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    windowId = SDL_GetWindowID(_sdl->window);
  }
  // Mouse events carry window coordinates, so reference pixels are scaled to the window here and
  // PollInput scales them on to screen pixels. In a window 540 wide, reference x 270 becomes 135.
  int x = static_cast<int>(std::lround(ref.x * ww / Canvas::kReferenceWidth));
  int y = static_cast<int>(std::lround(ref.y * wh / Canvas::kReferenceHeight));
  SDL_Event ev{};
  if (kind == ScriptEntry::Kind::Move) {
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = windowId;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.state = _raw._mouseHeld ? SDL_BUTTON_LMASK : 0;
  } else {
    ev.type = kind == ScriptEntry::Kind::Up ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
    ev.button.windowID = windowId;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = kind == ScriptEntry::Kind::Up ? SDL_RELEASED : SDL_PRESSED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
  }
  SDL_PushEvent(&ev);
}

void Engine::InjectKey(const std::string& name) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

void Engine::InjectText(const std::string& text) {
  // An event holds a few bytes of text; longer text comes in pieces, split between characters.
  constexpr std::size_t kPiece = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
  for (std::size_t at = 0; at < text.size();) {
    // With SDL's 32-byte buffer a piece holds at most 31 bytes. Eleven three-byte characters make
    // 33: byte 31 is inside the last character, so n drops to 30 and the second piece carries the
    // other 3.
    std::size_t n = std::min(kPiece, text.size() - at);
    while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
    // Reached only when the whole piece is UTF-8 continuation bytes. Taking it uncut keeps n above
    // zero, without which the loop would never advance.
    if (n == 0) n = std::min(kPiece, text.size() - at);
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = _sdl->window ? SDL_GetWindowID(_sdl->window) : 0;
    text.copy(ev.text.text, n, at);
    ev.text.text[n] = '\0';
    SDL_PushEvent(&ev);
    at += n;
  }
}

void Engine::StartTextInput() { SDL_StartTextInput(); }

void Engine::StopTextInput() { SDL_StopTextInput(); }

bool Engine::SetClipboardText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) == 0) return true;
  Log::Warning("Can not copy to the clipboard: {}", SDL_GetError());
  return false;
}

std::string Engine::ClipboardText() const {
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL allocates the returned string, so it is copied first and then released with SDL's own
  // free.
  SDL_free(text);
  return out;
}

void Engine::InjectFocus(bool focused) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  ev.window.windowID = _sdl->window ? SDL_GetWindowID(_sdl->window) : 0;
  SDL_PushEvent(&ev);
}

void Engine::RunScript() {
  for (auto& up : _pendingUps) InjectPointer(ScriptEntry::Kind::Up, up.position);
  _pendingUps.clear();
  auto& script = _options.script;
  if (!_started) return;
  while (_scriptNext < script.size() && script[_scriptNext].at <= _time - _startTime + 1e-6) {
    const auto& e = script[_scriptNext++];
    if (e.kind == ScriptEntry::Kind::Key) {
      InjectKey(e.key);
    } else if (e.kind == ScriptEntry::Kind::Text) {
      InjectText(e.text);
      InjectKey("Return");
    } else if (e.kind == ScriptEntry::Kind::Tap) {
      InjectPointer(ScriptEntry::Kind::Down, e.position);
      _pendingUps.push_back(e);  // lifts on the next frame
    } else {
      InjectPointer(e.kind, e.position);
    }
  }
}

void Engine::PollInput() {
  auto& in = _raw;
  // A finished touch stays listed for the frame that reports its end and is dropped here, at the
  // next poll.
  std::erase_if(in._touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : in._touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // _mouseHeld is left alone because it lasts across frames until the button-up event.
  in._mouseDown = in._mouseUp = false;
  in._keys.clear();
  in._typedKeys.clear();
  in._text.clear();
  in._wheel = 0;
  in._threeFingerTap = false;
  if (!_initialized) return;

  float rx = 1, ry = 1;
  if (_sdl->window) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    // Ratio of screen pixels to window units, needed where the two differ: a 1080 pixel screen in
    // a 540 unit window gives 2, so mouse x 135 becomes 270.
    rx = static_cast<float>(_screenW) / std::max(1, ww);
    ry = static_cast<float>(_screenH) / std::max(1, wh);
  }
  auto fingerTouch = [&](std::int64_t id) -> Touch* {
    for (auto& t : in._touches)
      if (t.fingerId == id) return &t;
    return nullptr;
  };
  auto moveTouch = [&](std::int64_t id, Vector2 p, TouchPhase phase) {
    Touch* t = fingerTouch(id);
    if (!t) return;
    // Several moves in one poll add up: 10 to 14 to 19 gives a delta of 9.
    t->deltaPosition = t->deltaPosition + (p - t->position);
    t->position = p;
    // A move never replaces Began, or the frame would miss the start of the touch. An end replaces
    // whatever phase was there.
    if (phase != TouchPhase::Moved || t->phase != TouchPhase::Began) t->phase = phase;
  };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        _quit = true;
        break;
      case SDL_WINDOWEVENT: {
        auto w = ev.window.event;
        bool pause = w == SDL_WINDOWEVENT_FOCUS_LOST || w == SDL_WINDOWEVENT_MINIMIZED;
        bool resume = w == SDL_WINDOWEVENT_FOCUS_GAINED || w == SDL_WINDOWEVENT_RESTORED;
        if (w == SDL_WINDOWEVENT_EXPOSED || w == SDL_WINDOWEVENT_SHOWN || w == SDL_WINDOWEVENT_SIZE_CHANGED ||
            w == SDL_WINDOWEVENT_RESTORED)
          _sdl->redraw = true;
        // Reacts to changes only, since minimizing can bring both a focus loss and a minimize
        // event. The hook runs before the flush, so writes it queues are there to be flushed.
        if ((pause && !_sdl->paused) || (resume && _sdl->paused)) {
          _sdl->paused = pause;
          if (hooks.pause) hooks.pause(pause);
          // A paused app may be killed without another word.
          if (pause) BackgroundWriter::Shared().Flush();
        }
        break;
      }
      case SDL_KEYDOWN:
        if (!ev.key.repeat) in._keys.emplace_back(SDL_GetKeyName(ev.key.keysym.sym));
        in._typedKeys.emplace_back(SDL_GetKeyName(ev.key.keysym.sym));
        break;
      case SDL_TEXTINPUT:
        in._text += ev.text.text;
        break;
      case SDL_MOUSEWHEEL:
        // A flipped wheel reports reversed values, so -1 is turned back into +1.
        in._wheel +=
            static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL also makes mouse events out of touches. Skipping them keeps one finger from counting
        // as both a finger and the mouse.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        in._mouse = {ev.button.x * rx, ev.button.y * ry};
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
          in._mouseDown = in._mouseHeld = true;
          // The left button acts as a touch with id -1, which lets later stages treat mouse and
          // fingers alike.
          if (!fingerTouch(-1)) in._touches.push_back({-1, in._mouse, {}, TouchPhase::Began});
        } else {
          in._mouseUp = true;
          in._mouseHeld = false;
          moveTouch(-1, in._mouse, TouchPhase::Ended);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        in._mouse = {ev.motion.x * rx, ev.motion.y * ry};
        if (in._mouseHeld) moveTouch(-1, in._mouse, TouchPhase::Moved);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions come as fractions of the window, so they are multiplied by the screen
        // size and need no rx or ry.
        Vector2 p{ev.tfinger.x * _screenW, ev.tfinger.y * _screenH};
        auto id = static_cast<std::int64_t>(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
          if (!fingerTouch(id)) in._touches.push_back({id, p, {}, TouchPhase::Began});
        } else {
          moveTouch(id, p, ev.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved);
        }
        break;
      }
      default:
        break;
    }
  }
  // A finger comes first: the mouse stands in for a touch only while no finger is down.
  std::stable_partition(in._touches.begin(), in._touches.end(),
                        [](const Touch& t) { return t.fingerId != -1; });
  in._threeFingerTap = _threeFingerTap.Feed(in._touches, _time, 0.04f * std::max(_screenW, _screenH));
}

// _sharedTouches remembers which touches the game knows about. Suppose finger 5 goes down
// uncaptured: it is passed on and remembered. If capture starts next frame, the game gets it once
// as Canceled and it is forgotten. If capture then ends with the finger still down, it stays
// hidden until it lifts and begins anew.
void Engine::ShareInput(bool captured) {
  const Input& raw = _raw;
  Input& game = _input;
  game._touches.clear();
  enum class Mouse { Hidden, Shown, Ended } mouse = Mouse::Hidden;
  for (const Touch& t : raw._touches) {
    const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    const bool shared = _sharedTouches.count(t.fingerId) > 0;
    if (captured) {
      if (!shared) continue;
      Touch cancelled = t;
      cancelled.phase = TouchPhase::Canceled;
      game._touches.push_back(cancelled);
      _sharedTouches.erase(t.fingerId);
      if (t.fingerId == -1) mouse = Mouse::Ended;
      continue;
    }
    if (!shared && t.phase != TouchPhase::Began) continue;  // began while the input was held
    game._touches.push_back(t);
    if (lifted)
      _sharedTouches.erase(t.fingerId);
    else
      _sharedTouches.insert(t.fingerId);
    if (t.fingerId == -1) mouse = Mouse::Shown;
  }
  game._mouse = raw._mouse;
  game._mouseDown = mouse == Mouse::Shown && raw._mouseDown;
  // Capturing a mouse press the game knew about also reports a button release, so the game is not
  // left waiting for one.
  game._mouseUp = mouse == Mouse::Ended || (mouse == Mouse::Shown && raw._mouseUp);
  game._mouseHeld = mouse == Mouse::Shown && raw._mouseHeld;
  // Keys, text and wheel steps that arrive during capture are dropped, not delivered later.
  game._keys = captured ? std::vector<std::string>{} : raw._keys;
  game._typedKeys = captured ? std::vector<std::string>{} : raw._typedKeys;
  game._text = captured ? std::string{} : raw._text;
  game._wheel = captured ? 0 : raw._wheel;
  game._threeFingerTap = !captured && raw._threeFingerTap;
}

void Engine::ProcessInterfaceInput() {
  float scale = Space::Get().canvasScale;
  for (const Touch& t : _input._touches) {
    if (t.phase == TouchPhase::Began) {
      auto p = std::make_shared<Pointer>();
      p->start = p->last = t.position;
      if (Node* hit = InterfaceHit(t.position)) {
        // Climbs from the hit node to find the nearest interactable button and the nearest scroll
        // view, so a button inside a list records both and the drag distance decides between them
        // later. A disabled button is passed over.
        for (Node* n = hit; n; n = n->Parent()) {
          if (auto* b = n->GetComponent<Button>(); b && p->button.expired()) {
            if (b->IsInteractable()) {
              p->button = n->weak_from_this();
              b->pressed = true;
              b->onPointerDown.Invoke();
            }
            if (!p->scroll.expired()) break;
          }
          if (n->GetComponent<ScrollView>() && p->scroll.expired()) p->scroll = n->weak_from_this();
        }
      }
      _pointers[t.fingerId] = p;
      continue;
    }
    auto it = _pointers.find(t.fingerId);
    if (it == _pointers.end()) continue;
    Pointer& p = *it->second;
    if (t.phase == TouchPhase::Moved) {
      auto scroll = p.scroll.lock();
      // Past 10 canvas units, or 20 screen pixels at scale 2, the touch belongs to the scroll
      // view. The button is released and forgotten, so lifting the finger will not click it.
      // Without a scroll view the button keeps the press however far the finger moves.
      if (scroll && !p.dragging && (t.position - p.start).Length() > 10 * scale) {
        p.dragging = true;
        if (auto b = p.button.lock()) {
          if (auto* button = b->GetComponent<Button>()) {
            button->pressed = false;
            button->onPointerUp.Invoke();
          }
          p.button.reset();
        }
      }
      if (scroll && p.dragging) {
        if (auto* sv = scroll->GetComponent<ScrollView>()) {
          Vector2 d = t.position - p.last;
          sv->ScrollBy({d.x / scale, -d.y / scale});
        }
      }
      // Updated before dragging starts too, so the first scroll covers only the latest step: at
      // scale 1, moving from 0 to 6 to 13 scrolls by 7, not 13.
      p.last = t.position;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      if (auto b = p.button.lock()) {
        if (auto* button = b->GetComponent<Button>()) {
          button->pressed = false;
          button->onPointerUp.Invoke();
          bool over = false;
          // The hit may be a child of the button, such as its label, so the parents are searched
          // as well. This runs after onPointerUp, so changes made by its handlers count.
          for (Node* n = InterfaceHit(t.position); n; n = n->Parent())
            if (n == b.get()) over = true;
          // A cancelled touch gets its onPointerUp but never a click, which is how capture ends a
          // press without triggering it.
          if (t.phase == TouchPhase::Ended && over && button->IsInteractable() && b->ActiveInHierarchy())
            button->onClick.Invoke();
        }
      }
      _pointers.erase(it);
    }
  }
}

}  // namespace Platform::Engine

#ifdef __EMSCRIPTEN__
// The page covers the game (a phone held sideways) or uncovers it: the game pauses and resumes as it
// does when its window loses and regains the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void tessel_page_covered(int covered) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = covered ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&event);
}
#endif
