#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Console {

// One line of text being edited (UTF-8, a cursor between characters), with a history of the lines
// entered before.
class CommandLine {
 public:
  static constexpr std::size_t kHistorySize = 100;

  const std::string& Text() const { return _text; }
  std::size_t Cursor() const { return _cursor; }  // in bytes
  void SetText(std::string text);

  void Insert(std::string_view text);
  void Backspace();
  void Delete();
  void Left();
  void Right();
  void Home() { _cursor = 0; }
  void End() { _cursor = _text.size(); }

  // Older and newer entries; past the newest, the line typed before browsing comes back.
  void HistoryUp();
  void HistoryDown();
  // Empties the line and keeps it in the history; returns it.
  std::string Take();
  const std::vector<std::string>& History() const { return _history; }

  // Replaces the last word with the completion; a single choice also ends the word.
  void Complete(const std::vector<std::string>& choices);

 private:
  std::string _text;
  std::size_t _cursor = 0;
  std::vector<std::string> _history;
  std::size_t _browse = 0;  // == size: not browsing
  std::string _draft;
};

}  // namespace Tessel::Console
