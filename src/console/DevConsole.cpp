#include "console/DevConsole.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/app/AppInfo.h"
#include "platform/log/Log.h"

namespace Tessel::Console {

namespace Eng = Platform::Engine;
using Control = ConsoleView::Control;
using Platform::Log;
using Platform::LogLevel;

namespace {

constexpr const char* kToggleKey = "`";
constexpr int kWheelLines = 3;

// The line as the history and the reset confirmation compare it.
std::string Normalized(const std::string& line) {
  return fmt::format("{}", fmt::join(SplitWords(line), " "));
}

}  // namespace

std::unique_ptr<DevConsole> DevConsole::Install(Eng::Engine& engine, std::function<void()> restart,
                                                std::function<void(std::uint64_t)> reseed) {
  if (!Platform::AppInfo::IsDevelopmentBuild()) return nullptr;
  return std::unique_ptr<DevConsole>(new DevConsole(engine, std::move(restart), std::move(reseed)));
}

DevConsole::DevConsole(Eng::Engine& engine, std::function<void()> restart,
                       std::function<void(std::uint64_t)> reseed)
    : _engine(engine), _view(engine, [this] { Tick(); }) {
  _context.engine = &engine;
  _context.registry = &_registry;
  _context.restart = std::move(restart);
  _context.reseed = std::move(reseed);
  _context.showFps = [this](bool shown) {
    _fpsShown = shown;
    _view.ShowFps(shown);
  };
  _context.fpsShown = [this] { return _fpsShown; };
  _context.screenshot = [this](const std::string& path) {
    _engine.RequestScreenshot(path);
    _view.ShowPanel(false);
    _hiddenForShot = true;
  };
  AddPlayerCommands(_registry, _context);
  AddMatchCommands(_registry, _context);
  AddServiceCommands(_registry, _context);
  AddRunCommands(_registry, _context);
  engine.hooks.captureInput = [this](const Eng::Input& input) { return OnInput(input); };
}

DevConsole::~DevConsole() {
  if (_open) _engine.StopTextInput();
  _engine.hooks.captureInput = nullptr;
}

void DevConsole::Open() {
  if (_open) return;
  _open = true;
  _focus = Focus::Input;
  _dirty = true;
  _view.ShowPanel(true);
  _engine.StartTextInput();
}

void DevConsole::Close() {
  if (!_open) return;
  _open = false;
  // Forgets the finger that is down, so its release can not activate a control after the console
  // is reopened.
  _pointer.reset();
  _view.ShowPanel(false);
  _engine.StopTextInput();
}

Reply DevConsole::Submit(const std::string& line) {
  Log::Info("[Console] > {}", line);
  Reply reply = _registry.Execute(line);
  // Stored only after Execute, so a running command finds the line before its own here; stored
  // earlier, a confirmation would match itself.
  _context.previousLine = Normalized(line);
  if (!reply.text.empty())
    Log::Write(reply.ok ? LogLevel::Info : LogLevel::Warning, "[Console] " + reply.text);
  _logView.FollowTail();
  _dirty = true;
  return reply;
}

// Returns true when the console takes the input. The press that opens or closes it is taken too,
// so that the game does not act on it.
bool DevConsole::OnInput(const Eng::Input& input) {
  if (_hiddenForShot) {
    _hiddenForShot = false;
    _view.ShowPanel(_open);
  }
  const bool toggle = input.KeyDown(kToggleKey) || input.ThreeFingerTap();
  if (!_open) {
    if (!toggle) return false;
    Open();
    return true;
  }
  if (toggle || input.KeyDown("Escape")) {
    Close();
    return true;
  }
  OnPointer(input);
  OnKeys(input);
  return true;
}

void DevConsole::OnPointer(const Eng::Input& input) {
  for (const Eng::Touch& t : input.Touches()) {
    if (t.phase == Eng::TouchPhase::Began) {
      // One finger is tracked at a time, with the control it came down on; further fingers are
      // ignored until it lifts or is canceled.
      if (!_pointer) _pointer = Pointer{t.fingerId, _view.Hit(t.position), t.position.y, 0};
      continue;
    }
    if (!_pointer || t.fingerId != _pointer->id) continue;
    if (t.phase == Eng::TouchPhase::Moved && _pointer->control == Control::Log) {
      // The lines follow the finger: pulling down brings older ones into view.
      _pointer->drag += t.position.y - _pointer->lastY;
      // The cast drops the fraction and the rest stays in drag for the next move: with 25 pixels a
      // line, a drag of 60 scrolls 2 lines and keeps 10. Slow drags thus add up instead of being
      // lost.
      const int lines = static_cast<int>(_pointer->drag / _view.RowPixels());
      if (lines != 0) {
        _logView.Scroll(lines, _view.Rows());
        _pointer->drag -= lines * _view.RowPixels();
        _dirty = true;
      }
    } else if (t.phase == Eng::TouchPhase::Ended) {
      // A control acts only if the finger lifts over the one it pressed, so sliding off cancels
      // the tap.
      if (_view.Hit(t.position) == _pointer->control) Activate(_pointer->control);
      _pointer.reset();
    } else if (t.phase == Eng::TouchPhase::Canceled) {
      _pointer.reset();
    }
    if (_pointer) _pointer->lastY = t.position.y;
  }
  if (input.MouseWheel() != 0) {
    // Rounds to whole lines: half a wheel step gives 1.5 and scrolls 2, a tenth gives 0.3 and
    // scrolls none.
    _logView.Scroll(static_cast<int>(std::lround(input.MouseWheel() * kWheelLines)), _view.Rows());
    _dirty = true;
  }
}

void DevConsole::OnKeys(const Eng::Input& input) {
  // Chosen once, so a Return that moves the focus below does not redirect edits from the same
  // call.
  CommandLine& field = _focus == Focus::Input ? _line : _filter;
  const std::string before = _filter.Text();
  std::string typed = input.TextTyped();
  // The toggle key may also arrive as text, so its character is kept out of both fields.
  std::erase(typed, kToggleKey[0]);
  field.Insert(typed);
  if (input.KeyTyped("Backspace")) field.Backspace();
  if (input.KeyTyped("Delete")) field.Delete();
  if (input.KeyTyped("Left")) field.Left();
  if (input.KeyTyped("Right")) field.Right();
  if (input.KeyDown("Home")) field.Home();
  if (input.KeyDown("End")) field.End();
  // One line less than a page keeps a line of the old page in sight: 20 rows scroll by 19.
  if (input.KeyTyped("PageUp")) _logView.Scroll(_view.Rows() - 1, _view.Rows());
  if (input.KeyTyped("PageDown")) _logView.Scroll(1 - _view.Rows(), _view.Rows());
  if (_focus == Focus::Input) {
    if (input.KeyTyped("Up")) _line.HistoryUp();
    if (input.KeyTyped("Down")) _line.HistoryDown();
    if (input.KeyDown("Tab")) {
      const std::string line = _line.Text();
      const auto choices = _registry.Complete(line);
      _line.Complete(choices);
      // Lists the choices only when there are several and completing left the line as it was, so
      // Tab first extends the line as far as it can.
      if (choices.size() > 1 && _line.Text() == line)
        Log::Info("[Console] {}", fmt::format("{}", fmt::join(choices, "   ")));
    }
  }
  if (input.KeyDown("Return") || input.KeyDown("Keypad Enter")) {
    if (_focus == Focus::Input)
      Submit(_line.Take());
    else
      _focus = Focus::Input;
  }
  // SetFilter jumps back to the tail, so it is called only when the text changed; otherwise any
  // key would undo the scrolling.
  if (_filter.Text() != before) _logView.SetFilter(_logView.MinLevel(), _filter.Text());
  _dirty = true;
}

void DevConsole::Activate(Control control) {
  switch (control) {
    case Control::LevelAll:
      return SetLevel(LogLevel::Debug);
    case Control::LevelInfo:
      return SetLevel(LogLevel::Info);
    case Control::LevelWarning:
      return SetLevel(LogLevel::Warning);
    case Control::LevelError:
      return SetLevel(LogLevel::Error);
    case Control::Filter:
      _focus = Focus::Filter;
      break;
    case Control::Input:
    case Control::Log:
      _focus = Focus::Input;
      break;
    case Control::Copy:
      return CopyVisible();
    case Control::Close:
      return Close();
    case Control::None:
      break;
  }
  // Only the focus changes and None get here; SetLevel marks the redraw itself, and Close hides
  // the panel.
  _dirty = true;
}

void DevConsole::SetLevel(LogLevel level) {
  _logView.SetFilter(level, _filter.Text());
  _dirty = true;
}

void DevConsole::CopyVisible() {
  std::string text;
  const auto lines = _logView.Visible(_view.Rows());
  for (const LogLine& line : lines) text += line.text + "\n";
  if (_engine.SetClipboardText(text)) Log::Info("[Console] {} lines copied to the clipboard", lines.size());
}

void DevConsole::Tick() {
  const auto now = std::chrono::steady_clock::now();
  // The first tick has no earlier time to measure from and adds nothing. Times are collected while
  // the graph is hidden too, so it has a history once shown.
  if (_lastTick) _frameTimes.Add(std::chrono::duration<double>(now - *_lastTick).count());
  _lastTick = now;
  if (_fpsShown) _view.ShowFrameTimes(_frameTimes);
  if (!_open) return;
  const LogRing& ring = LogRing::Process();
  // Compares the running total, not the line count, which stops changing once the ring is full.
  // _dirty also leads here because a new filter takes effect only in Update.
  if (ring.Total() != _seenTotal || _dirty) {
    // Read before the lines: one that arrives in between is shown now and makes the totals differ
    // again next tick. In the other order it could stay unseen.
    _seenTotal = ring.Total();
    _logView.Update(ring.Lines());
    _view.ShowLines(_logView.Visible(_view.Rows()), _logView.Following());
  }
  if (!_dirty) return;
  _dirty = false;
  _view.ShowInput(_line.Text(), _line.Cursor(), _focus == Focus::Input);
  _view.ShowFilter(_filter.Text(), _filter.Cursor(), _focus == Focus::Filter, _logView.MinLevel());
}

}  // namespace Tessel::Console
