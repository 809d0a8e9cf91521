/*
 * Edits a single line of UTF-8 text and browses the lines entered before. The cursor is a byte
 * offset that each edit leaves at the start of a character or at the end of the text. Take ends an
 * edit: it stores the line, drops the draft and stops browsing.
 */
#include "console/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace Tessel::Console {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx; the cursor must not stop in
// front of one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void CommandLine::SetText(std::string text) {
  _text = std::move(text);
  _cursor = _text.size();
}

void CommandLine::Insert(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != '\t') clean += c;
  _text.insert(_cursor, clean);
  _cursor += clean.size();
}

void CommandLine::Backspace() {
  if (_cursor == 0) return;
  std::size_t from = _cursor - 1;
  while (from > 0 && IsContinuation(_text[from])) --from;
  _text.erase(from, _cursor - from);
  _cursor = from;
}

void CommandLine::Delete() {
  if (_cursor >= _text.size()) return;
  Right();
  Backspace();
}

void CommandLine::Left() {
  if (_cursor == 0) return;
  do --_cursor;
  while (_cursor > 0 && IsContinuation(_text[_cursor]));
}

void CommandLine::Right() {
  if (_cursor >= _text.size()) return;
  do ++_cursor;
  while (_cursor < _text.size() && IsContinuation(_text[_cursor]));
}

void CommandLine::HistoryUp() {
  if (_history.empty()) return;
  // Browsing starts here, so the unfinished line is put aside for HistoryDown to bring back.
  if (_browse >= _history.size()) {
    _draft = _text;
    _browse = _history.size();
  }
  if (_browse > 0) --_browse;
  SetText(_history[_browse]);
}

void CommandLine::HistoryDown() {
  if (_browse >= _history.size()) return;
  ++_browse;
  SetText(_browse < _history.size() ? _history[_browse] : _draft);
}

std::string CommandLine::Take() {
  std::string line = std::move(_text);
  _text.clear();
  _cursor = 0;
  _draft.clear();
  const bool blank = std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
  // Blank lines and a repeat of the newest entry are not stored, though the line is still
  // returned.
  if (!blank && (_history.empty() || _history.back() != line)) _history.push_back(line);
  if (_history.size() > kHistorySize) _history.erase(_history.begin());
  _browse = _history.size();
  return line;
}

void CommandLine::Complete(const std::vector<std::string>& choices) {
  if (choices.empty()) return;
  std::string common = choices.front();
  for (const std::string& c : choices) {
    std::size_t n = 0;
    while (n < common.size() && n < c.size() &&
           std::tolower(static_cast<unsigned char>(common[n])) ==
               std::tolower(static_cast<unsigned char>(c[n])))
      ++n;
    common.resize(n);
  }
  std::size_t start = _text.size();
  while (start > 0 && !std::isspace(static_cast<unsigned char>(_text[start - 1]))) --start;
  // A shared start shorter than the typed word would delete letters. For "coins" and "combo", a
  // typed "c" grows to "co".
  if (common.size() < _text.size() - start) return;
  _text = _text.substr(0, start) + common + (choices.size() == 1 ? " " : "");
  _cursor = _text.size();
}

}  // namespace Tessel::Console
