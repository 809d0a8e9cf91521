#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace Platform {

enum class LogLevel { Debug, Info, Warning, Error, Off };

// The platform log: stderr, plus a rotating file once the data folder is known.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Write(LogLevel level, std::string_view message);
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }

  template <typename... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  static void SetLevel(LogLevel level);
  static LogLevel Level();
  // "debug", "info", "warning", "error", "off".
  static std::optional<LogLevel> ParseLevel(std::string_view name);

  // Adds "logs/tessel.log" (rotating) under the data folder.
  static void AttachFile(const std::filesystem::path& dataFolder);
  static void DetachFile();
  static void SetStderrEnabled(bool enabled);

  // Extra sinks see every line at or above the level; used by tests and the console.
  static std::uint64_t AddSink(Sink sink);
  static void RemoveSink(std::uint64_t id);
};

}  // namespace Platform
