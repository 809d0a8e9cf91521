#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"

namespace Tessel::Console {

struct LogLine {
  Platform::LogLevel level = Platform::LogLevel::Info;
  std::string text;
  std::uint64_t seq = 0;  // 1 for the first line ever added
};

// The last lines of the log, for the console's viewer. Any thread may add.
class LogRing {
 public:
  static constexpr std::size_t kCapacity = 2000;

  explicit LogRing(std::size_t capacity = kCapacity) : _capacity(capacity) {}

  // A message of several lines becomes several lines; the oldest lines drop beyond the capacity.
  void Add(Platform::LogLevel level, std::string_view message);
  // Oldest first.
  std::vector<LogLine> Lines() const;
  // Every line added so far, dropped ones included: changes whenever a line arrives.
  std::uint64_t Total() const;

  // The process's ring; kept from AttachToLog on.
  static LogRing& Process();
  // Feeds the process's ring from the log (once; later calls do nothing).
  static void AttachToLog();

 private:
  mutable std::mutex _mutex;
  std::deque<LogLine> _lines;
  std::size_t _capacity;
  std::uint64_t _total = 0;
};

}  // namespace Tessel::Console
