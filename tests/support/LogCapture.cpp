/*
 * Collects log lines through a sink that is registered for the object's lifetime. The sink appends
 * under a mutex, and the queries work on a copy from Lines, so the lock is not held while they
 * search.
 */
#include "support/LogCapture.h"

namespace TestSupport {

LogCapture::LogCapture() {
  Platform::Log::SetStderrEnabled(false);
  _sink = Platform::Log::AddSink([this](Platform::LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    _lines.push_back({level, std::string(text)});
  });
}

// The sink captures this, so it is removed before the members it writes to are destroyed.
LogCapture::~LogCapture() {
  Platform::Log::RemoveSink(_sink);
  Platform::Log::SetStderrEnabled(true);
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> texts;
  for (auto& line : Lines()) texts.push_back(line.text);
  return texts;
}

int LogCapture::Count(Platform::LogLevel level, const std::string& contains) const {
  int n = 0;
  for (auto& line : Lines()) {
    // An empty search text is found in every line, so the default counts the whole level.
    if (line.level == level && line.text.find(contains) != std::string::npos) ++n;
  }
  return n;
}

bool LogCapture::Contains(const std::string& text) const {
  for (auto& line : Lines()) {
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
}

}  // namespace TestSupport
