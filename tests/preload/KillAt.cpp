// Loaded into the game with LD_PRELOAD: kills the process with SIGKILL right before or right after
// its Nth rename, unlink or fsync of a file in one folder, and can list every such call, so that a
// test can aim a kill at each step of a save. Set in the environment:
//   TESSEL_KILL_FOLDER  the folder whose files count (required; others pass through uncounted)
//   TESSEL_KILL_AT      "rename:N", "unlink:N" (unlink and remove) or "fsync:N" (1-based, per
//                       kind), or unset
//   TESSEL_KILL_WHEN    "before" (the default) or "after" the call
//   TESSEL_FS_LOG       a file that gets one line per counted call: "<kind> <path>"
// The calls come from any thread (the saves are written on a thread of their own), so the counters
// are atomic and the logging and the kill use plain system calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

enum Kind { kRename, kUnlink, kFsync, kKinds };
constexpr const char* kNames[kKinds] = {"rename", "unlink", "fsync"};

struct Settings {
  bool ready = false;
  // As the game is given it, and as /proc shows it for an open file.
  char given[PATH_MAX] = {};
  size_t givenLength = 0;
  char folder[PATH_MAX] = {};
  size_t folderLength = 0;
  int killKind = -1;
  long killAt = 0;
  bool after = false;
  int log = -1;
};

Settings settings;
std::atomic<long> counts[kKinds];

using RenameFn = int (*)(const char*, const char*);
using RenameAtFn = int (*)(int, const char*, int, const char*);
using UnlinkFn = int (*)(const char*);
using UnlinkAtFn = int (*)(int, const char*, int);
using FsyncFn = int (*)(int);

template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Read once at load, before any thread of the game starts.
__attribute__((constructor)) void Configure() {
  const char* folder = getenv("TESSEL_KILL_FOLDER");
  if (!folder || !*folder) return;
  snprintf(settings.given, sizeof settings.given, "%s", folder);
  settings.givenLength = strlen(settings.given);
  char resolved[PATH_MAX];
  const char* use = realpath(folder, resolved) ? resolved : folder;
  snprintf(settings.folder, sizeof settings.folder, "%s", use);
  settings.folderLength = strlen(settings.folder);
  if (const char* at = getenv("TESSEL_KILL_AT")) {
    for (int kind = 0; kind < kKinds; ++kind) {
      const size_t n = strlen(kNames[kind]);
      if (strncmp(at, kNames[kind], n) == 0 && at[n] == ':') {
        settings.killKind = kind;
        settings.killAt = atol(at + n + 1);
      }
    }
  }
  const char* when = getenv("TESSEL_KILL_WHEN");
  settings.after = when && strcmp(when, "after") == 0;
  if (const char* log = getenv("TESSEL_FS_LOG"))
    settings.log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  settings.ready = true;
}

// The path as an absolute one: relative to `dir` (an open folder, or AT_FDCWD).
bool Absolute(int dir, const char* path, char* out) {
  if (path[0] == '/') return snprintf(out, PATH_MAX, "%s", path) < PATH_MAX;
  char base[PATH_MAX];
  if (dir == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) return false;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    const ssize_t n = readlink(link, base, sizeof base - 1);
    if (n < 0) return false;
    base[n] = '\0';
  }
  // A path too long to hold is not one of the game's.
  return snprintf(out, PATH_MAX, "%s/%s", base, path) < PATH_MAX;
}

bool Inside(const char* path, const char* folder, size_t length) {
  return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

// Counts the call when it touches the folder; kills now when this is the aimed one and the kill
// comes before it. Returns its number (0: not counted).
long Count(Kind kind, const char* path) {
  if (!settings.ready || !path) return 0;
  if (!Inside(path, settings.folder, settings.folderLength) &&
      !Inside(path, settings.given, settings.givenLength))
    return 0;
  const long n = counts[kind].fetch_add(1) + 1;
  if (settings.log >= 0) {
    // One write per line, so that lines from two threads never mix.
    char line[PATH_MAX + 16];
    const int size = snprintf(line, sizeof line, "%s %s\n", kNames[kind], path);
    if (size > 0 && static_cast<size_t>(size) < sizeof line) (void)!write(settings.log, line, size);
  }
  if (kind == settings.killKind && n == settings.killAt && !settings.after) kill(getpid(), SIGKILL);
  return n;
}

void AfterCall(Kind kind, long n) {
  if (n != 0 && kind == settings.killKind && n == settings.killAt && settings.after) kill(getpid(), SIGKILL);
}

long CountAt(Kind kind, int dir, const char* path) {
  char absolute[PATH_MAX];
  return path && Absolute(dir, path, absolute) ? Count(kind, absolute) : 0;
}

// The real call, counted on `path` (relative to `dir`) and killed around as aimed.
template <typename Call>
int Counted(Kind kind, int dir, const char* path, Call call) {
  const long n = CountAt(kind, dir, path);
  const int result = call();
  AfterCall(kind, n);
  return result;
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
  static const RenameFn real = Real<RenameFn>("rename");
  return Counted(kRename, AT_FDCWD, to, [&] { return real(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  static const RenameAtFn real = Real<RenameAtFn>("renameat");
  return Counted(kRename, toDir, to, [&] { return real(fromDir, from, toDir, to); });
}

int unlink(const char* path) noexcept {
  static const UnlinkFn real = Real<UnlinkFn>("unlink");
  return Counted(kUnlink, AT_FDCWD, path, [&] { return real(path); });
}

int unlinkat(int dir, const char* path, int flags) noexcept {
  static const UnlinkAtFn real = Real<UnlinkAtFn>("unlinkat");
  const long n = (flags & AT_REMOVEDIR) ? 0 : CountAt(kUnlink, dir, path);
  const int result = real(dir, path, flags);
  AfterCall(kUnlink, n);
  return result;
}

// The C library's remove() unlinks without going through unlink(); std::filesystem::remove calls it.
int remove(const char* path) noexcept {
  static const UnlinkFn real = Real<UnlinkFn>("remove");
  return Counted(kUnlink, AT_FDCWD, path, [&] { return real(path); });
}

int fsync(int fd) {
  static const FsyncFn real = Real<FsyncFn>("fsync");
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  long n = 0;
  if (size > 0) {
    path[size] = '\0';
    n = Count(kFsync, path);
  }
  const int result = real(fd);
  AfterCall(kFsync, n);
  return result;
}
}
