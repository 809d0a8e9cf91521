/*
 * Draws the developer console and the frame time graph on a canvas of their own, above whatever
 * the game shows. The constructor builds both once and hides them; the Show methods then only
 * fill, colour and switch nodes, and keep no copy of the log or the typed text. A ticker component
 * on the canvas calls the owner back in every late update. In the other direction, Hit turns a
 * screen position into the control found there, using the node map filled while building.
 */
#include "console/ConsoleView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Space.h"

namespace Tessel::Console {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::LogLevel;
using Platform::Vector2;

namespace {

constexpr float kBarHeight = 110;    // level buttons, copy, close
constexpr float kFilterHeight = 90;  // the filter box below them
constexpr float kInputHeight = 100;  // the command line at the bottom
constexpr float kMargin = 16;
constexpr int kFontSize = 30;
// An estimate used to wrap: at font size 30 a character counts as 18.6 units, so a log area 1000
// wide takes 53 characters a piece.
constexpr float kCharWidth = 0.62f;  // of the font size
constexpr float kFpsBarWidth = 3;
constexpr float kFpsGraphHeight = 160;
constexpr double kFpsGraphSeconds = 0.05;  // the graph's top
constexpr double kFrameBudget = 1.0 / 60;

constexpr Color kPanelColor{0.05f, 0.06f, 0.09f, 0.94f};
constexpr Color kBarColor{0.11f, 0.13f, 0.18f, 1};
constexpr Color kButtonColor{0.2f, 0.23f, 0.3f, 1};
constexpr Color kSelectedColor{0.25f, 0.45f, 0.85f, 1};
constexpr Color kFieldColor{0.02f, 0.03f, 0.05f, 1};
constexpr Color kFocusColor{0.04f, 0.07f, 0.12f, 1};
constexpr Color kTextColor{0.9f, 0.92f, 0.95f, 1};
constexpr Color kHintColor{0.5f, 0.53f, 0.6f, 1};

Color LevelColor(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return {0.6f, 0.63f, 0.7f, 1};
    case LogLevel::Warning:
      return {1, 0.78f, 0.3f, 1};
    case LogLevel::Error:
      return {1, 0.45f, 0.42f, 1};
    default:
      return kTextColor;
  }
}

Eng::Image* Fill(Eng::Node* n, Color color) {
  auto* image = n->AddComponent<Eng::Image>();
  image->color = color;
  return image;
}

Eng::Text* Label(Eng::Node* n, Eng::TextAlign align, Color color, int size = kFontSize) {
  auto* text = n->AddComponent<Eng::Text>();
  text->fontSize = size;
  text->align = align;
  text->color = color;
  // Log and input text must appear as typed, so markup in it is not interpreted.
  text->richText = false;
  return text;
}

// Pieces of at most `width` characters, broken at a space where one is near: the log's lines are
// read in full, never cut off at the panel's edge.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> pieces;
  // width must be at least 1, or a piece would take no characters and the loop would not end;
  // ShowLines passes 10 or more.
  std::size_t start = 0;
  while (true) {
    std::size_t chars = 0, end = start, lastSpace = std::string::npos;
    while (end < text.size() && chars < width) {
      if (text[end] == ' ') lastSpace = end;
      // Steps over a whole UTF-8 character, so a piece never ends in the middle of one and chars
      // counts characters, not bytes.
      ++end;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      ++chars;
    }
    if (end >= text.size()) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    // A space counts only past the middle of the piece, so that an early one does not leave a very
    // short line. With width 10, "look at the moon" has a space at 7, beyond 5, and splits into
    // "look at " and "the moon".
    if (lastSpace != std::string::npos && lastSpace > start + width / 2) end = lastSpace + 1;
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
}

// The text with a caret at the cursor.
std::string WithCaret(const std::string& text, std::size_t cursor) {
  return text.substr(0, cursor) + "|" + text.substr(cursor);
}

}  // namespace

// Lets the console run code once a frame without being a component itself. An emptied callback
// makes LateUpdate do nothing.
class ConsoleView::Ticker final : public Eng::Component {
 public:
  explicit Ticker(std::function<void()> tick) : _tick(std::move(tick)) {}
  void LateUpdate(float) override {
    if (_tick) _tick();
  }
  void Stop() { _tick = nullptr; }

 private:
  std::function<void()> _tick;
};

ConsoleView::ConsoleView(Eng::Engine& engine, std::function<void()> tick) : _engine(engine) {
  Eng::Node* canvas = engine.CreateCanvas("_DeveloperConsole", kSortingOrder);
  engine.MarkPersistent(canvas);
  // Only a weak reference is kept, since the canvas may be gone before this view is.
  _canvas = canvas->weak_from_this();
  _ticker = canvas->AddComponent<Ticker>(std::move(tick));
  BuildFps(canvas);
  BuildPanel(canvas);
  ShowPanel(false);
  ShowFps(false);
}

ConsoleView::~ConsoleView() {
  if (auto canvas = _canvas.lock()) {
    // The callback is cleared before the canvas is destroyed, so a late update still to come
    // cannot call into an owner that is going away. _ticker is a plain pointer and is used only
    // after the lock has shown that the canvas still exists.
    _ticker->Stop();
    canvas->Destroy();
  }
}

Eng::Node* ConsoleView::Build(Eng::Node* parent, const char* name) {
  return _engine.CreateNode(name, parent);
}

void ConsoleView::BuildPanel(Eng::Node* canvas) {
  _panel = Build(canvas, "Panel");
  _panel->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  Fill(_panel, kPanelColor);

  Eng::Node* bar = Build(_panel, "Bar");
  bar->Place({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, kBarHeight + kFilterHeight});
  Fill(bar, kBarColor);
  const float buttonH = kBarHeight - 2 * kMargin;
  // Places one button at the top of the bar and records its node for Hit. The anchor's x is also
  // the pivot's, so x counts from the left edge for the level buttons and from the right edge, as
  // a negative value, for Close and Copy.
  auto button = [&](Control control, const char* caption, Vector2 anchor, float x, float width) {
    Eng::Node* n = Build(bar, caption);
    n->Place(anchor, anchor, {anchor.x, 1}, {x, -kMargin}, {width, buttonH});
    Eng::Image* image = Fill(n, kButtonColor);
    Label(Build(n, "Caption"), Eng::TextAlign::Center, kTextColor)->SetText(caption);
    // The caption was just built as the button's first child; anchors at both corners and no extra
    // size stretch it over the whole button.
    n->Child(0)->Rect().anchorMin = {0, 0};
    n->Child(0)->Rect().anchorMax = {1, 1};
    n->Child(0)->Rect().sizeDelta = {};
    _controls[n] = control;
    return image;
  };
  const char* levels[] = {"All", "Info", "Warning", "Error"};
  const Control levelControls[] = {Control::LevelAll, Control::LevelInfo, Control::LevelWarning,
                                   Control::LevelError};
  for (int i = 0; i < 4; ++i)
    _levelButtons[levelControls[i]] = button(levelControls[i], levels[i], {0, 1}, kMargin + i * 170.f, 160);
  button(Control::Close, "Close", {1, 1}, -kMargin, 140);
  button(Control::Copy, "Copy", {1, 1}, -kMargin - 150, 140);

  Eng::Node* filter = Build(bar, "Filter");
  filter->Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -kBarHeight}, {-2 * kMargin, kFilterHeight - kMargin});
  Fill(filter, kFieldColor);
  _controls[filter] = Control::Filter;
  Eng::Node* filterText = Build(filter, "Text");
  filterText->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * kMargin, 0});
  _filter = Label(filterText, Eng::TextAlign::Left, kTextColor);

  _logArea = Build(_panel, "Log");
  const float top = kBarHeight + kFilterHeight + kMargin / 2, bottom = kInputHeight + kMargin / 2;
  // The log fills the space between the bars: 208 units stay free above (110 + 90 + 8) and 108
  // below (100 + 8). The centre therefore moves by (108 - 208) / 2 = -50 and the height shrinks by
  // 316.
  _logArea->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (bottom - top) / 2}, {-2 * kMargin, -(top + bottom)});
  // The scroll view only clips the lines; the console scrolls them itself.
  _logArea->AddComponent<Eng::ScrollView>();
  Fill(_logArea, Color::Clear());
  _controls[_logArea] = Control::Log;

  Eng::Node* input = Build(_panel, "Input");
  input->Place({0, 0}, {1, 0}, {0.5f, 0}, {}, {0, kInputHeight});
  Fill(input, kFieldColor);
  _controls[input] = Control::Input;
  Eng::Node* inputText = Build(input, "Text");
  // Leaves 16 units free on the left and 236 on the right, where the status text takes 200, so a
  // long command does not run under it.
  inputText->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {-110, 0}, {-2 * kMargin - 220, 0});
  _input = Label(inputText, Eng::TextAlign::Left, kTextColor, 36);
  Eng::Node* status = Build(input, "Status");
  status->Place({1, 0}, {1, 1}, {1, 0.5f}, {-kMargin, 0}, {200, 0});
  _status = Label(status, Eng::TextAlign::Right, kHintColor, 26);
}

void ConsoleView::BuildFps(Eng::Node* canvas) {
  _fps = Build(canvas, "FrameTimes");
  const float width = FrameTimes::kFrames * kFpsBarWidth;
  _fps->Place({0, 1}, {0, 1}, {0, 1}, {kMargin, -kMargin}, {width + 2 * kMargin, kFpsGraphHeight + 70});
  // Nothing in this overlay is a raycast target, so taps pass through to what lies below it.
  Fill(_fps, {0, 0, 0, 0.72f})->raycastTarget = false;
  Eng::Node* label = Build(_fps, "Label");
  label->Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-2 * kMargin, 48});
  _fpsLabel = Label(label, Eng::TextAlign::Left, kTextColor, 28);
  Eng::Node* budget = Build(_fps, "Budget");
  // The line marks one frame at 60 per second on the bars' scale: a third of the graph's 0.05 s,
  // so about 53 units above the margin.
  const float budgetY = kMargin + static_cast<float>(kFrameBudget / kFpsGraphSeconds) * kFpsGraphHeight;
  budget->Place({0, 0}, {0, 0}, {0, 0.5f}, {kMargin, budgetY}, {width, 2});
  Fill(budget, {0.4f, 0.9f, 0.5f, 0.6f})->raycastTarget = false;
  for (std::size_t i = 0; i < FrameTimes::kFrames; ++i) {
    Eng::Node* bar = Build(_fps, "Bar");
    // Each bar is one unit narrower than its slot, which leaves a gap. The height starts at zero
    // and is set by ShowFrameTimes.
    bar->Place({0, 0}, {0, 0}, {0, 0}, {kMargin + i * kFpsBarWidth, kMargin}, {kFpsBarWidth - 1, 0});
    Fill(bar, kTextColor)->raycastTarget = false;
    _bars.push_back(bar);
  }
}

void ConsoleView::ShowPanel(bool shown) { _panel->SetActive(shown); }

void ConsoleView::ShowFps(bool shown) { _fps->SetActive(shown); }

// At least one row, even when the log area is too small or not laid out yet.
int ConsoleView::Rows() const { return std::max(1, static_cast<int>(_logArea->Size().y / kRowHeight)); }

// Converts the row height from canvas units to screen pixels with the current canvas scale.
float ConsoleView::RowPixels() const { return kRowHeight * Eng::Space::Get().canvasScale; }

void ConsoleView::ShowLines(const std::vector<LogLine>& lines, bool following) {
  const auto rows = static_cast<std::size_t>(Rows());
  // A character of the font is at most this wide, but for a few capitals.
  const auto width = static_cast<std::size_t>(_logArea->Size().x / (kFontSize * kCharWidth));
  // Every piece carries the level and seq of its line, so a wrapped error is coloured on all its
  // rows.
  std::vector<LogLine> pieces;
  for (const LogLine& line : lines)
    for (std::string& piece : Wrap(line.text, std::max<std::size_t>(width, 10)))
      pieces.push_back({line.level, std::move(piece), line.seq});
  // Only the newest pieces that fit are kept: with 12 pieces and 10 rows the first 2 go. This also
  // keeps the subtraction for first from going below zero.
  if (pieces.size() > rows) pieces.erase(pieces.begin(), pieces.end() - static_cast<std::ptrdiff_t>(rows));
  // Labels are added when the area grows and never removed; the surplus after it shrinks is hidden
  // in the loop below.
  while (_rows.size() < rows) {
    Eng::Node* n = Build(_logArea, "Line");
    _rows.push_back(Label(n, Eng::TextAlign::Left, kTextColor));
  }
  // The newest line sits at the bottom, right above the command line.
  const std::size_t first = rows - pieces.size();
  for (std::size_t i = 0; i < _rows.size(); ++i) {
    Eng::Node* n = _rows[i]->GetNode();
    n->SetActive(i < rows && i >= first);
    // Hidden rows have no piece, so going on would read outside the list.
    if (!n->ActiveSelf()) continue;
    n->Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -static_cast<float>(i) * kRowHeight}, {-8, kRowHeight});
    const LogLine& line = pieces[i - first];
    _rows[i]->SetText(line.text);
    _rows[i]->color = LevelColor(line.level);
  }
  _status->SetText(following ? "" : "scrolled up");
}

void ConsoleView::ShowInput(const std::string& text, std::size_t cursor, bool focused) {
  _input->SetText("> " + (focused ? WithCaret(text, cursor) : text));
  _input->GetNode()->Parent()->GetComponent<Eng::Image>()->color = focused ? kFocusColor : kFieldColor;
}

void ConsoleView::ShowFilter(const std::string& text, std::size_t cursor, bool focused, LogLevel level) {
  const bool hint = text.empty() && !focused;
  _filter->SetText(hint ? "filter: tap and type" : "filter: " + (focused ? WithCaret(text, cursor) : text));
  _filter->color = hint ? kHintColor : kTextColor;
  _filter->GetNode()->Parent()->GetComponent<Eng::Image>()->color = focused ? kFocusColor : kFieldColor;
  // The tests run from the highest level down, so the first match wins; a level below Info selects
  // All.
  const Control selected = level >= LogLevel::Error     ? Control::LevelError
                           : level >= LogLevel::Warning ? Control::LevelWarning
                           : level >= LogLevel::Info    ? Control::LevelInfo
                                                        : Control::LevelAll;
  for (auto& [control, image] : _levelButtons)
    image->color = control == selected ? kSelectedColor : kButtonColor;
}

void ConsoleView::ShowFrameTimes(const FrameTimes& times) {
  const double last = times.Last(), p99 = times.Percentile99();
  // Times are in seconds and shown in milliseconds. Before any frame has been measured the rate is
  // given as 0 instead of dividing by zero.
  _fpsLabel->SetText(fmt::format("frame {:.1f} ms   p99 {:.1f} ms   {:.0f} fps", last * 1000, p99 * 1000,
                                 last > 0 ? 1 / last : 0));
  // Until the history is full the bars are aligned to the right: with 5 times recorded, only the
  // last 5 bars show. At must not be asked beyond Count, hence the skip below.
  const std::size_t offset = FrameTimes::kFrames - times.Count();
  for (std::size_t i = 0; i < _bars.size(); ++i) {
    Eng::Node* bar = _bars[i];
    bar->SetActive(i >= offset);
    if (i < offset) continue;
    const double t = times.At(i - offset);
    // Longer frames are cut off at the top of the graph; a frame of 25 ms gives half of it, 80
    // units. The next line keeps a very short frame visible.
    const float h = static_cast<float>(std::min(1.0, t / kFpsGraphSeconds)) * kFpsGraphHeight;
    bar->Rect().sizeDelta.y = std::max(1.f, h);
    // Green up to 1/60 s, yellow up to twice that, red beyond.
    bar->GetComponent<Eng::Image>()->color = t <= kFrameBudget       ? Color{0.4f, 0.9f, 0.5f, 1}
                                             : t <= 2 * kFrameBudget ? Color{1, 0.78f, 0.3f, 1}
                                                                     : Color{1, 0.45f, 0.42f, 1};
  }
}

ConsoleView::Control ConsoleView::Hit(Vector2 screen) const {
  // Climbs from the node that was hit to its parents, so a tap on a caption or a log line counts
  // for the button or area around it. Where no ancestor is a control, such as the bare bar, the
  // answer is None.
  for (const Eng::Node* n = _engine.InterfaceHit(screen); n; n = n->Parent())
    if (auto it = _controls.find(n); it != _controls.end()) return it->second;
  return Control::None;
}

}  // namespace Tessel::Console
