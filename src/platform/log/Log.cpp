#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/fs/FileSystem.h"

namespace Platform {
namespace {

// The log file, rotated by size into "<stem>.1<ext>" (the newest) up to "<stem>.<count><ext>". It is
// opened only as a regular file: not through a link, and never waiting on a pipe put in its place.
// Each line is written at once, so a kill loses nothing that was logged.
class RotatingLogFile final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RotatingLogFile(std::filesystem::path path, std::size_t maxBytes, int count)
      : _path(std::move(path)), _maxBytes(maxBytes), _count(count) {
    Open();
  }
  ~RotatingLogFile() override {
    if (_fd >= 0) ::close(_fd);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    if (_fd < 0) return;
    if (_size > 0 && _size + line.size() > _maxBytes) Rotate();
    if (_fd < 0) return;
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      const ssize_t written = ::write(_fd, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return;  // a full disk: the line is lost, the game goes on
      }
      data += written;
      left -= static_cast<std::size_t>(written);
      _size += static_cast<std::size_t>(written);
    }
  }
  void flush_() override {}

 private:
  std::filesystem::path Numbered(int index) const {
    auto name = _path.stem();
    name += "." + std::to_string(index);
    name += _path.extension();
    return _path.parent_path() / name;
  }

  // Throws when the file cannot be used; after a rotation, the file is simply left out.
  void Open() {
    if (LeavesDataFolder(_path)) throw std::runtime_error("it would go through a symbolic link");
    _fd = ::open(_path.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (_fd < 0) {
      const int error = errno;
      throw std::runtime_error(error == ENXIO   ? "it is not a regular file"
                               : error == ELOOP ? "it is a symbolic link"
                                                : std::strerror(error));
    }
    struct stat info {};
    if (::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(_fd);
      _fd = -1;
      throw std::runtime_error("it is not a regular file");
    }
    _size = static_cast<std::size_t>(info.st_size);
  }

  void Rotate() {
    ::close(_fd);
    _fd = -1;
    std::error_code error;
    std::filesystem::remove(Numbered(_count), error);
    for (int i = _count - 1; i >= 1; --i) std::filesystem::rename(Numbered(i), Numbered(i + 1), error);
    std::filesystem::rename(_path, Numbered(1), error);
    try {
      Open();
    } catch (const std::exception&) {
      _fd = -1;
    }
  }

  std::filesystem::path _path;
  std::size_t _maxBytes;
  int _count;
  int _fd = -1;
  std::size_t _size = 0;
};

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
  const auto file = dataFolder / "logs" / "tessel.log";
  try {
    if (!CreateFolders(file.parent_path())) throw std::runtime_error("its folder cannot be made");
    auto sink = std::make_shared<RotatingLogFile>(file, 1024 * 1024, 3);
    logger = std::make_shared<spdlog::logger>("tessel-file", sink);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    logger->set_level(spdlog::level::trace);
  } catch (const std::exception& e) {
    Warning("Log file {} is not used: {}", file.string(), e.what());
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
