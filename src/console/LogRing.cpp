/*
 * Splits log messages into numbered lines and keeps the newest up to the capacity, with a mutex
 * around each access because any thread may log.
 */
#include "console/LogRing.h"

namespace Tessel::Console {

void LogRing::Add(Platform::LogLevel level, std::string_view message) {
  std::lock_guard lock(_mutex);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = message.find('\n', start);
    // For the last piece the count is npos, which takes the rest. "a\n" gives "a" and an empty
    // line, and an empty message gives one empty line.
    std::string_view line = message.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    _lines.push_back({level, std::string(line), ++_total});
    if (_lines.size() > _capacity) _lines.pop_front();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::vector<LogLine> LogRing::Lines() const {
  std::lock_guard lock(_mutex);
  // Copied under the lock, so the caller can read on while other threads add.
  return {_lines.begin(), _lines.end()};
}

std::uint64_t LogRing::Total() const {
  std::lock_guard lock(_mutex);
  return _total;
}

LogRing& LogRing::Process() {
  static LogRing ring;
  return ring;
}

void LogRing::AttachToLog() {
  // A static's initialiser runs once even if several threads call together, so the sink is added
  // once.
  static const bool attached = [] {
    Platform::Log::AddSink(
        [](Platform::LogLevel level, std::string_view message) { Process().Add(level, message); });
    return true;
  }();
  (void)attached;
}

}  // namespace Tessel::Console
