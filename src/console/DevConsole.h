#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/CommandLine.h"
#include "console/CommandRegistry.h"
#include "console/ConsoleContext.h"
#include "console/ConsoleView.h"
#include "console/FrameTimes.h"
#include "console/LogView.h"
#include "platform/engine/Engine.h"

namespace Tessel::Console {

// The developer console: an overlay above everything with the log viewer and a command line. The
// backquote key or a three-finger tap opens and closes it; while it is open, no key or touch reaches
// the game.
class DevConsole {
 public:
  // Nothing in a run for players (a release build without --dev): no view, no key, no hook.
  // `restart` makes a fresh data system and opens the first scene, for the reset command; `reseed`
  // starts the run's random streams again from a seed, for the seed command.
  static std::unique_ptr<DevConsole> Install(Platform::Engine::Engine& engine, std::function<void()> restart,
                                             std::function<void(std::uint64_t)> reseed = {});
  ~DevConsole();
  DevConsole(const DevConsole&) = delete;
  DevConsole& operator=(const DevConsole&) = delete;

  bool IsOpen() const { return _open; }
  void Open();
  void Close();
  // Runs a line as if typed and entered; the line and the reply go to the log.
  Reply Submit(const std::string& line);
  const CommandRegistry& Commands() const { return _registry; }
  const LogView& View() const { return _logView; }

 private:
  enum class Focus { Input, Filter };
  struct Pointer {
    std::int64_t id = 0;
    ConsoleView::Control control = ConsoleView::Control::None;
    float lastY = 0;
    float drag = 0;  // pixels not yet scrolled
  };

  DevConsole(Platform::Engine::Engine& engine, std::function<void()> restart,
             std::function<void(std::uint64_t)> reseed);
  bool OnInput(const Platform::Engine::Input& input);
  void OnPointer(const Platform::Engine::Input& input);
  void OnKeys(const Platform::Engine::Input& input);
  void Activate(ConsoleView::Control control);
  void SetLevel(Platform::LogLevel level);
  void CopyVisible();
  void Tick();

  Platform::Engine::Engine& _engine;
  CommandRegistry _registry;
  ConsoleContext _context;
  LogView _logView;
  CommandLine _line;
  CommandLine _filter;
  Focus _focus = Focus::Input;
  std::optional<Pointer> _pointer;
  FrameTimes _frameTimes;
  std::optional<std::chrono::steady_clock::time_point> _lastTick;
  std::uint64_t _seenTotal = 0;
  bool _open = false;
  bool _fpsShown = false;
  bool _hiddenForShot = false;
  bool _dirty = true;
  ConsoleView _view;
};

}  // namespace Tessel::Console
