#include "platform/fs/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "platform/fs/DataFolder.h"
#include "platform/log/Log.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on the first call, so the lock is ready even when another
// file's static initialisation asks for the folder. FolderSlot relies on the same rule.
std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<fs::path>& FolderSlot() {
  static std::optional<fs::path> folder;
  return folder;
}

// Writes everything, retrying short writes and interrupted calls.
bool WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // Empty input skips the loop and succeeds. On failure errno is still the one from write, and the
  // callers read it for their message.
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes all of `bytes` to `fd` and closes it: 0, or the errno of the first failure.
int WriteAndClose(int fd, std::string_view bytes) {
  int error = WriteAll(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

constexpr std::string_view kTempMarker = ".tmp.";

// The temporary shares the target's folder because rename cannot cross file systems. For
// "a/save.json", process 42 and serial 3 the result is "a/.save.json.tmp.42.3". TemporaryWriter
// parses this form, so the two must change together.
fs::path TemporaryFor(const fs::path& path, unsigned serial) {
  return path.parent_path() /
         fmt::format(".{}{}{}.{}", path.filename().string(), kTempMarker, ::getpid(), serial);
}

// The writer's process id of an AtomicWrite temporary (".<name>.tmp.<pid>.<n>"), if the name is one.
std::optional<long> TemporaryWriter(const std::string& name) {
  if (!name.starts_with(".")) return std::nullopt;
  // Searching from the end copes with a target whose own name contains the marker.
  // ".save.json.tmp.42.3" leaves "42.3", whose dot is at 2, so the writer is 42.
  const auto marker = name.rfind(kTempMarker);
  if (marker == std::string::npos) return std::nullopt;
  const std::string rest = name.substr(marker + kTempMarker.size());
  const auto dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) return std::nullopt;
  const auto digits = [](std::string_view text) {
    // Signs, spaces and letters are refused, so a user's file that merely resembles a temporary is
    // left alone by the sweep. Each number may have at most 11 digits.
    return !text.empty() && text.size() < 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(std::string_view(rest).substr(0, dot)) || !digits(std::string_view(rest).substr(dot + 1)))
    return std::nullopt;
  return std::stol(rest.substr(0, dot));
}

bool IsRunning(long pid) {
  // Zero and negative ids address process groups in kill, so they must not reach it. They count as
  // not running.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and merely checks the target. EPERM means the process exists but
  // belongs to someone else, so it still counts as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Files whose last write failed: a disk that stays full warns once per file, not once per save.
// Never destroyed: the background writer still writes out its queue while the process exits.
std::mutex& FailingMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::set<fs::path>& FailingFiles() {
  static auto* files = new std::set<fs::path>;
  return *files;
}

void ReportWriteFailure(const fs::path& path, std::string_view why) {
  {
    std::lock_guard lock(FailingMutex());
    if (!FailingFiles().insert(path).second) return;
  }
  Log::Warning("File {} cannot be written: {}", path.string(), why);
}

void ReportWriteFailure(const fs::path& path, int error) { ReportWriteFailure(path, std::strerror(error)); }

constexpr std::string_view kThroughLink = "it would go through a symbolic link out of the data folder";

// Absolute, without "." and "..", and without a trailing separator.
fs::path Normal(const fs::path& path) {
  std::error_code error;
  fs::path normal = fs::absolute(path, error).lexically_normal();
  if (error) normal = path.lexically_normal();
  while (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

bool Within(const fs::path& inner, const fs::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// A folder named inside the data folder whose real place, links followed, is not inside it.
bool FolderLeavesDataFolder(const fs::path& folder) {
  std::optional<fs::path> data;
  {
    std::lock_guard lock(FolderMutex());
    data = FolderSlot();
  }
  if (!data) return false;
  const fs::path root = Normal(*data);
  const fs::path named = Normal(folder);
  if (!Within(named, root)) return false;
  std::error_code error;
  const fs::path realRoot = fs::weakly_canonical(root, error);
  if (error) return false;
  const fs::path real = fs::weakly_canonical(named, error);
  // A loop of links, or one that cannot be read, leads nowhere the game should write.
  return error || !Within(Normal(real), Normal(realRoot));
}

// Opens for writing without waiting on a pipe and without following a final link; -1 with errno set,
// or with ENXIO made up for anything that is not a regular file.
int OpenRegularForWriting(const fs::path& path, int flags) {
  const int fd =
      ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISREG(info.st_mode) ? errno : ENXIO;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string OpenFailure(int error) {
  if (error == ELOOP) return "it is a symbolic link";
  if (error == ENXIO) return "it is not a regular file";
  return std::strerror(error);
}

void ReportWriteSuccess(const fs::path& path) {
  {
    std::lock_guard lock(FailingMutex());
    // Nothing to erase means the file had no recorded failure, so an ordinary successful write
    // logs nothing.
    if (FailingFiles().erase(path) == 0) return;
  }
  Log::Info("File {} is written again", path.string());
}

}  // namespace

// Makes the rename itself durable; a folder that cannot be opened or synced is not fatal.
void SyncFolder(const fs::path& folder) {
  // A bare file name such as "save.json" has an empty parent path, which stands for the current
  // folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void DataFolder::Set(const fs::path& path) {
  {
    std::lock_guard lock(FolderMutex());
    FolderSlot() = path;
  }
  if (!CreateFolders(path)) Log::Warning("Data folder {} cannot be created", path.string());
}

const fs::path& DataFolder::Get() {
  std::unique_lock lock(FolderMutex());
  auto& slot = FolderSlot();
  if (!slot) {
    slot = DefaultDataFolder();
    // Making it asks where the data folder is.
    lock.unlock();
    if (!CreateFolders(*slot)) Log::Warning("Data folder {} cannot be created", slot->string());
  }
  return *slot;
}

bool LeavesDataFolder(const fs::path& path) { return FolderLeavesDataFolder(Normal(path).parent_path()); }

void DataFolder::Reset() {
  std::lock_guard lock(FolderMutex());
  FolderSlot().reset();
}

bool CreateFolders(const fs::path& folder) {
  if (FolderLeavesDataFolder(folder)) {
    // Once per folder: its files are written often.
    bool first = false;
    {
      std::lock_guard lock(FailingMutex());
      first = FailingFiles().insert(folder).second;
    }
    if (first) Log::Warning("Folder {} is not made: {}", folder.string(), kThroughLink);
    return false;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

std::vector<std::string> ListFiles(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    // A separate error code keeps an entry whose type cannot be read from ending the listing; it
    // is just left out.
    std::error_code kindError;
    if (it->is_regular_file(kindError)) names.push_back(it->path().filename().string());
  }
  // Directory iteration has no defined order, so sorting gives callers a repeatable one.
  std::sort(names.begin(), names.end());
  return names;
}

bool FileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

FileRead ReadFileWithin(const fs::path& path, std::uintmax_t maxBytes) {
  const auto refuse = [&](ReadFailure failure, std::string description) {
    return FileRead{std::nullopt, failure, std::move(description)};
  };
  // Never waits: a pipe in the file's place opens at once and is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT)
      return refuse(ReadFailure::Missing, fmt::format("File {} does not exist", path.string()));
    return refuse(ReadFailure::Unreadable,
                  fmt::format("File {} cannot be opened: {}", path.string(), std::strerror(errno)));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return refuse(ReadFailure::Unreadable,
                  fmt::format("File {} cannot be read: {}", path.string(), std::strerror(errno)));
  if (!S_ISREG(info.st_mode))
    return refuse(ReadFailure::NotAFile, fmt::format("File {} is not a regular file", path.string()));
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > maxBytes)
    return refuse(ReadFailure::TooLarge, fmt::format("File {} is {} bytes, above the limit of {}; not read",
                                                     path.string(), size, maxBytes));
  // Read in chunks up to one byte past the bound: the file may have changed since the size check.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return refuse(ReadFailure::Unreadable,
                    fmt::format("File {} cannot be read: {}", path.string(), std::strerror(errno)));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() > maxBytes)
      return refuse(ReadFailure::TooLarge, fmt::format("File {} grew above the limit of {} bytes; not read",
                                                       path.string(), maxBytes));
  }
  return FileRead{std::move(bytes), {}, {}};
}

std::optional<std::string> ReadFileBounded(const fs::path& path, std::uintmax_t maxBytes,
                                           bool quietIfMissing) {
  FileRead read = ReadFileWithin(path, maxBytes);
  if (!read.bytes && !(quietIfMissing && read.failure == ReadFailure::Missing))
    Log::Warning(read.description);
  return std::move(read.bytes);
}

bool DeleteFile(const fs::path& path) {
  if (LeavesDataFolder(path)) {
    Log::Warning("File {} is not deleted: {}", path.string(), kThroughLink);
    return false;
  }
  std::error_code error;
  fs::remove(path, error);
  if (error) {
    Log::Warning("File {} cannot be deleted: {}", path.string(), error.message());
    return false;
  }
  return true;
}

bool SetFile(const fs::path& path, std::string_view bytes, bool remove, bool fsync) {
  if (remove) return DeleteFile(path);
  (void)CreateFolders(path.parent_path());
  return AtomicWrite(path, bytes, fsync);
}

bool AtomicWrite(const fs::path& path, std::string_view bytes, bool fsync) {
  return AtomicWriteParts(path, std::span(&bytes, 1), fsync);
}

bool AtomicWriteParts(const fs::path& path, std::span<const std::string_view> parts, bool fsync) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.parent_path();
  // Unique per process and call, so concurrent writers never share a temporary file.
  const fs::path temp = TemporaryFor(path, counter.fetch_add(1));
  if (LeavesDataFolder(path)) {
    ReportWriteFailure(path, kThroughLink);
    return false;
  }

  const int fd = OpenRegularForWriting(temp, O_CREAT | O_TRUNC);
  if (fd < 0) {
    ReportWriteFailure(path, OpenFailure(errno));
    return false;
  }
  bool ok =
      std::all_of(parts.begin(), parts.end(), [fd](std::string_view part) { return WriteAll(fd, part); });
  int savedErrno = ok ? 0 : errno;
  if (ok && fsync && ::fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    ReportWriteFailure(path, savedErrno);
    return false;
  }
  if (fsync) SyncFolder(folder);
  ReportWriteSuccess(path);
  return true;
}

bool WriteWhole(const fs::path& path, std::string_view bytes) {
  if (LeavesDataFolder(path)) {
    Log::Warning("File {} cannot be written: {}", path.string(), kThroughLink);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Warning("File {} cannot be written: {}", path.string(), std::strerror(errno));
    return false;
  }
  if (const int error = WriteAndClose(fd, bytes)) {
    Log::Warning("File {} cannot be written: {}", path.string(), std::strerror(error));
    return false;
  }
  return true;
}

bool AppendToFile(const fs::path& path, std::string_view bytes, std::string& why) {
  if (LeavesDataFolder(path)) {
    why = kThroughLink;
    return false;
  }
  const int fd = OpenRegularForWriting(path, O_CREAT | O_APPEND);
  if (fd < 0) {
    why = OpenFailure(errno);
    return false;
  }
  if (const int error = WriteAndClose(fd, bytes)) {
    why = std::strerror(error);
    return false;
  }
  return true;
}

std::optional<std::uintmax_t> RegularFileSize(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

std::optional<fs::path> MoveAside(const fs::path& path, std::string_view suffix, std::string& error) {
  if (LeavesDataFolder(path)) {
    error = std::string(kThroughLink);
    return std::nullopt;
  }
  fs::path aside = path;
  aside += std::string(suffix);
  std::error_code code;
  fs::rename(path, aside, code);
  if (code) {
    error = code.message();
    return std::nullopt;
  }
  return aside;
}

int RemoveStaleTemporaries(const fs::path& folder) {
  int removed = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error);
  if (error) return 0;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const auto writer = TemporaryWriter(it->path().filename().string());
    // Our own may be in flight; a dead writer's never completes.
    if (!writer || *writer == ::getpid() || IsRunning(*writer)) continue;
    std::error_code kindError;
    if (!it->is_regular_file(kindError)) continue;
    if (DeleteFile(it->path())) {
      Log::Info("Removed the stale temporary file {}", it->path().string());
      ++removed;
    }
  }
  return removed;
}

}  // namespace Platform
