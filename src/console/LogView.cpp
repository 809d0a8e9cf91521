/*
 * Filters the ring's lines and cuts out the stretch on screen. SetFilter only stores the filter
 * and returns to the tail; Visible shows its effect after the next Update. The position is kept as
 * _back, a distance from the newest matching line, so 0 follows the tail.
 */
#include "console/LogView.h"

#include <algorithm>
#include <cctype>

namespace Tessel::Console {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

void LogView::SetFilter(Platform::LogLevel minLevel, std::string text) {
  _minLevel = minLevel;
  _lowerText = Lower(text);
  _text = std::move(text);
  _lastSeq = 0;
  _back = 0;
}

bool LogView::Matches(const LogLine& line) const {
  if (line.level < _minLevel) return false;
  return _lowerText.empty() || Lower(line.text).find(_lowerText) != std::string::npos;
}

void LogView::Update(const std::vector<LogLine>& lines) {
  std::vector<LogLine> matching;
  std::size_t arrived = 0;
  for (const LogLine& line : lines) {
    if (!Matches(line)) continue;
    // Counts only matching lines newer than the last Update, as hidden ones do not move the view.
    if (line.seq > _lastSeq) ++arrived;
    matching.push_back(line);
  }
  // Scrolled up, the view keeps its lines: the new ones go below it.
  if (_back > 0 && _lastSeq > 0) _back += arrived;
  _matching = std::move(matching);
  if (!lines.empty()) _lastSeq = lines.back().seq;
  // A full ring drops old lines, so fewer may match now than _back counts.
  _back = std::min(_back, _matching.size());
}

void LogView::Scroll(int lines, int rows) {
  // Signed arithmetic lets a scroll past the tail go below zero and stop at 0 instead of wrapping.
  const auto back = static_cast<long long>(_back) + lines;
  _back = static_cast<std::size_t>(std::max(0LL, back));
  Clamp(rows);
}

void LogView::Clamp(int rows) {
  const std::size_t fit = static_cast<std::size_t>(std::max(1, rows));
  // With 100 matching lines and 20 rows, _back stops at 80, where the oldest line is at the top.
  const std::size_t most = _matching.size() > fit ? _matching.size() - fit : 0;
  _back = std::min(_back, most);
}

std::vector<LogLine> LogView::Visible(int rows) const {
  const std::size_t fit = static_cast<std::size_t>(std::max(0, rows));
  // With 100 matching lines, _back 10 and 20 rows, this shows indexes 70 to 89.
  const std::size_t end = _matching.size() - std::min(_back, _matching.size());
  const std::size_t begin = end > fit ? end - fit : 0;
  return {_matching.begin() + static_cast<std::ptrdiff_t>(begin),
          _matching.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace Tessel::Console
