#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/LogRing.h"

namespace Tessel::Console {

// Which of the ring's lines the viewer shows, and where it is scrolled to. It follows the tail
// until it is scrolled up, and then stays on the same lines while new ones arrive.
class LogView {
 public:
  // Lines below this level are hidden; the text matches anywhere, ignoring case.
  void SetFilter(Platform::LogLevel minLevel, std::string text);
  Platform::LogLevel MinLevel() const { return _minLevel; }
  const std::string& FilterText() const { return _text; }
  bool Matches(const LogLine& line) const;

  // Takes the ring's lines as they are now.
  void Update(const std::vector<LogLine>& lines);
  // Positive scrolls up (towards older lines), in lines; `rows` is how many fit on screen.
  void Scroll(int lines, int rows);
  void FollowTail() { _back = 0; }
  bool Following() const { return _back == 0; }
  // The `rows` lines on screen, oldest first.
  std::vector<LogLine> Visible(int rows) const;
  std::size_t MatchingCount() const { return _matching.size(); }

 private:
  void Clamp(int rows);

  Platform::LogLevel _minLevel = Platform::LogLevel::Debug;
  std::string _text;
  std::string _lowerText;
  std::vector<LogLine> _matching;
  std::uint64_t _lastSeq = 0;
  std::size_t _back = 0;  // matching lines below the bottom of the view
};

}  // namespace Tessel::Console
