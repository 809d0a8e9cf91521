#pragma once

#include <filesystem>
#include <string>

namespace Platform {

// One game per data folder: the operating system's advisory lock (flock) on a lock file in the
// folder, taken without waiting and held as long as this holder lives. The system drops it when the
// process ends, however it ends, so a crashed game leaves no stale lock. The lock file stays empty;
// it is never deleted or replaced while a game runs (the console's reset passes over it). In the
// browser there is one tab's storage and no lock: Take always holds.
class DataFolderLock {
 public:
  static constexpr const char* kFileName = "tessel.lock";
  // What a second game says, naming the folder after it.
  static constexpr const char* kBusyMessage = "another Tessel is running with this data folder";

  enum class State {
    Held,         // this process has the folder to itself
    Busy,         // another process holds it; nothing in the folder was changed
    Unavailable,  // no lock file could be opened or locked (Problem() says why)
  };

  // Opens the lock file in `folder` (creating it when missing) and tries the lock once. Logs nothing:
  // the caller words the outcome.
  static DataFolderLock Take(const std::filesystem::path& folder);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  // Releases the lock.
  ~DataFolderLock();

  State GetState() const { return _state; }
  // For Unavailable: the lock file's path and the reason, as one phrase.
  const std::string& Problem() const { return _problem; }

 private:
  DataFolderLock(State state, int fd, std::string problem);

  State _state;
  int _fd;
  std::string _problem;
};

}  // namespace Platform
