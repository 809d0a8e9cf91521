#include "platform/fs/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace Platform {

DataFolderLock::DataFolderLock(State state, int fd, std::string problem)
    : _state(state), _fd(fd), _problem(std::move(problem)) {}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : _state(other._state), _fd(std::exchange(other._fd, -1)), _problem(std::move(other._problem)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _state = other._state;
    _fd = std::exchange(other._fd, -1);
    _problem = std::move(other._problem);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (_fd >= 0) ::close(_fd);
}

#ifdef __EMSCRIPTEN__
// The page's file system lives in the tab's memory: a lock there would bind no other tab.
DataFolderLock DataFolderLock::Take(const std::filesystem::path&) { return {State::Held, -1, {}}; }
#else
DataFolderLock DataFolderLock::Take(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kFileName;
  const auto unavailable = [&path](const char* what, int error) {
    return DataFolderLock(State::Unavailable, -1,
                          fmt::format("lock file {} {}: {}", path.string(), what, std::strerror(error)));
  };
  // Read-only suffices for flock, so an existing lock file works on a read-only folder too. Not
  // through a link, and never waiting on a pipe put in its place; not inherited by programs the game
  // starts (a browser for the privacy page), which would otherwise keep the lock after it ends.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return unavailable("cannot be opened", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return unavailable("cannot be examined", error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return {State::Unavailable, -1, fmt::format("lock file {} is not a regular file", path.string())};
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return {State::Held, fd, {}};
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return {State::Busy, -1, {}};
  return unavailable("cannot be locked", error);
}
#endif

}  // namespace Platform
