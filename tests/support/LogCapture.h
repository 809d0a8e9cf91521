#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/Log.h"

namespace TestSupport {

// Records every log line while alive; stderr stays quiet for its lifetime.
class LogCapture {
 public:
  struct Line {
    Platform::LogLevel level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  std::vector<std::string> Texts() const;
  // Lines at the given level that contain the text.
  int Count(Platform::LogLevel level, const std::string& contains = "") const;
  bool Contains(const std::string& text) const;
  void Clear();

 private:
  mutable std::mutex _mutex;
  std::vector<Line> _lines;
  std::uint64_t _sink;
};

}  // namespace TestSupport
