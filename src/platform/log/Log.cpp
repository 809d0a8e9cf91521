/*
 * Sends log lines that pass the level to stderr, to a rotating file once one is attached, and to
 * registered callbacks. One State, created on first use, holds the level, loggers and callbacks
 * behind a mutex. Write filters and feeds the loggers under that mutex, then calls copies of the
 * callbacks after releasing it.
 */
#include "platform/log/Log.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace Platform {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Off:
      return spdlog::level::off;
  }
  return spdlog::level::info;
}

// The mutex guards all the other members and is not recursive, so code holding it must not call
// Log::Write.
struct State {
  std::mutex mutex;
  LogLevel level = LogLevel::Info;
  bool stderrEnabled = true;
  std::shared_ptr<spdlog::logger> stderrLogger;
  std::shared_ptr<spdlog::logger> fileLogger;
  std::map<std::uint64_t, Log::Sink> sinks;
  std::uint64_t nextSinkId = 1;

  State() {
    stderrLogger = spdlog::stderr_color_mt("tessel");
    stderrLogger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    // Both loggers let everything through, so State::level alone decides what is written.
    stderrLogger->set_level(spdlog::level::trace);
  }
};

// Never destroyed: whatever logs while the process exits (the background writer draining its queue,
// a worker finishing) must still find it. The file is flushed at exit instead.
State& GetState() {
  static State* state = [] {
    auto* created = new State;
    std::atexit([] {
      std::lock_guard lock(GetState().mutex);
      // Lines below warning may still sit in the file's buffer, since only warnings and errors
      // flush at once.
      if (GetState().fileLogger) GetState().fileLogger->flush();
    });
    return created;
  }();
  return *state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  State& s = GetState();
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(s.mutex);
    // Off is the highest value, so as a threshold it stops every line; the second test drops a
    // line that is itself sent with Off.
    if (level < s.level || level == LogLevel::Off) return;
    // The message is passed as an argument, so braces in it are printed and not read as format
    // fields.
    if (s.stderrEnabled) s.stderrLogger->log(ToSpd(level), "{}", message);
    if (s.fileLogger) s.fileLogger->log(ToSpd(level), "{}", message);
    // A copied sink can still be called after another thread has removed it, so what it captures
    // must outlive calls in progress.
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  // Outside the lock, so a sink may log or remove itself.
  for (auto& sink : sinks) sink(level, message);
}

void Log::SetLevel(LogLevel level) {
  std::lock_guard lock(GetState().mutex);
  GetState().level = level;
}

LogLevel Log::Level() {
  std::lock_guard lock(GetState().mutex);
  return GetState().level;
}

std::optional<LogLevel> Log::ParseLevel(std::string_view name) {
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warning" || name == "warn") return LogLevel::Warning;
  if (name == "error") return LogLevel::Error;
  if (name == "off") return LogLevel::Off;
  return std::nullopt;
}

void Log::AttachFile(const std::filesystem::path& dataFolder) {
  State& s = GetState();
  std::shared_ptr<spdlog::logger> logger;
  try {
    std::filesystem::create_directories(dataFolder / "logs");
    // The file rotates at 1 MiB, and up to 3 older files are kept beside it.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (dataFolder / "logs" / "tessel.log").string(), 1024 * 1024, 3);
    logger = std::make_shared<spdlog::logger>("tessel-file", sink);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::warn);
  } catch (const std::exception& e) {
    // The lock is not held yet, because Warning takes the same mutex in Write. A file logger
    // attached earlier stays in use.
    Warning("Log file in {} unavailable: {}", dataFolder.string(), e.what());
    return;
  }
  std::lock_guard lock(s.mutex);
  s.fileLogger = std::move(logger);
}

void Log::DetachFile() {
  std::lock_guard lock(GetState().mutex);
  if (GetState().fileLogger) GetState().fileLogger->flush();
  GetState().fileLogger.reset();
}

void Log::SetStderrEnabled(bool enabled) {
  std::lock_guard lock(GetState().mutex);
  GetState().stderrEnabled = enabled;
}

std::uint64_t Log::AddSink(Sink sink) {
  std::lock_guard lock(GetState().mutex);
  std::uint64_t id = GetState().nextSinkId++;
  GetState().sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(std::uint64_t id) {
  std::lock_guard lock(GetState().mutex);
  GetState().sinks.erase(id);
}

}  // namespace Platform
