#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/FrameTimes.h"
#include "console/LogRing.h"
#include "platform/engine/Engine.h"

namespace Tessel::Console {

// The console's nodes: one persistent canvas above everything, ads included, holding the panel
// (level buttons, filter box, copy and close buttons, the log lines and the command line) and the
// frame-time graph. Positions are reference-canvas units.
class ConsoleView {
 public:
  static constexpr int kSortingOrder = 32500;  // the test ad network draws at 32000
  static constexpr float kRowHeight = 40;

  enum class Control { None, Log, Filter, Input, LevelAll, LevelInfo, LevelWarning, LevelError, Copy, Close };

  // `tick` runs once a frame, after the game's late updates.
  ConsoleView(Platform::Engine::Engine& engine, std::function<void()> tick);
  ~ConsoleView();
  ConsoleView(const ConsoleView&) = delete;
  ConsoleView& operator=(const ConsoleView&) = delete;

  void ShowPanel(bool shown);
  void ShowFps(bool shown);
  // Log lines that fit on screen now.
  int Rows() const;
  // Screen pixels per log line, for dragging.
  float RowPixels() const;
  void ShowLines(const std::vector<LogLine>& lines, bool following);
  void ShowInput(const std::string& text, std::size_t cursor, bool focused);
  void ShowFilter(const std::string& text, std::size_t cursor, bool focused, Platform::LogLevel level);
  void ShowFrameTimes(const FrameTimes& times);
  Control Hit(Platform::Vector2 screen) const;

 private:
  Platform::Engine::Node* Build(Platform::Engine::Node* parent, const char* name);
  void BuildPanel(Platform::Engine::Node* canvas);
  void BuildFps(Platform::Engine::Node* canvas);

  Platform::Engine::Engine& _engine;
  std::weak_ptr<Platform::Engine::Node> _canvas;
  Platform::Engine::Node* _panel = nullptr;
  Platform::Engine::Node* _logArea = nullptr;
  Platform::Engine::Node* _fps = nullptr;
  std::vector<Platform::Engine::Text*> _rows;
  Platform::Engine::Text* _input = nullptr;
  Platform::Engine::Text* _filter = nullptr;
  Platform::Engine::Text* _status = nullptr;
  std::map<Control, Platform::Engine::Image*> _levelButtons;
  Platform::Engine::Text* _fpsLabel = nullptr;
  std::vector<Platform::Engine::Node*> _bars;
  std::map<const Platform::Engine::Node*, Control> _controls;
  class Ticker;
  Ticker* _ticker = nullptr;
};

}  // namespace Tessel::Console
