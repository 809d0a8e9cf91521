#include "platform/crash/CrashReporter.h"

#ifdef __EMSCRIPTEN__
// A browser page has no native stack to walk: its reports carry no backtrace.
static int backtrace(void**, int) { return 0; }
static void backtrace_symbols_fd(void* const*, int, int) {}
#else
#include <execinfo.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app/AppInfo.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Everything the handlers touch is prepared beforehand: no allocation once a crash is under way.
char g_folder[4096];
char g_version[64];
char g_attachment[4096];
char g_attachmentExtension[32];
std::atomic<bool> g_enabled{false};
// Set by the first report and cleared when collection is switched on, so one crash leaves one
// file.
std::atomic<bool> g_reported{false};
// The actions found at installation, index for index with kSignals, to be put back when collection
// is switched off.
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
// Empty means the default folder. Guarded by g_settingMutex, which the handlers must not take: the
// crashed thread might hold it.
std::optional<std::filesystem::path> g_folderSetting;
std::mutex g_settingMutex;
#ifndef __EMSCRIPTEN__
// WriteReport alone needs three Buffers of just over 8 KB each plus 64 frame pointers, so this has
// to stay well above 24 KB.
alignas(16) char g_altStack[64 * 1024];
#endif

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
  }
  return "signal";
}

// Appends text to a fixed buffer; async-signal-safe.
struct Buffer {
  char data[8192];
  std::size_t size = 0;
  // Text that does not fit is cut off. One byte is kept for the terminator, so data is a valid C
  // string after each call.
  void Add(const char* text) {
    while (*text && size + 1 < sizeof(data)) data[size++] = *text++;
    data[size] = '\0';
  }
  void AddNumber(long long value) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    // Digits come out lowest first and are reversed below: -120 is collected as "021-". Testing at
    // the end lets 0 print as one digit.
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (negative) digits[n++] = '-';
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    Add(out);
  }
};

void WriteAll(int fd, const char* data, std::size_t size) {
  // write may take fewer bytes than it was given, so the remainder is offered again; an error or a
  // count of 0 drops the rest.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Copies the open file to `target` through a temporary; async-signal-safe.
void CopyAttachment(int from, const Buffer& target) {
  Buffer temp = target;
  temp.Add(".tmp");
  const int to = ::open(temp.data, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (to >= 0) {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(from, chunk, sizeof(chunk))) > 0) WriteAll(to, chunk, static_cast<std::size_t>(n));
    ::fsync(to);
    ::close(to);
    ::rename(temp.data, target.data);
  }
  ::close(from);
}

// Async-signal-safe apart from backtrace(), which was warmed up when collection was switched on.
void WriteReport(const char* signalText, int signalNumber, const char* reason) {
  if (g_reported.exchange(true)) return;
  long long now = static_cast<long long>(::time(nullptr));
  Buffer path;
  path.Add(g_folder);
  path.Add("/crash-");
  path.AddNumber(now);
  path.Add("-");
  path.AddNumber(::getpid());
  Buffer temp = path;
  path.Add(".txt");
  temp.Add(".tmp");
  int fd = ::open(temp.data, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return;
  Buffer text;
  text.Add("Tessel crash report\ntime: ");
  text.AddNumber(now);
  text.Add(" (UTC seconds)\nsignal: ");
  text.Add(signalText);
  if (signalNumber > 0) {
    text.Add(" (");
    text.AddNumber(signalNumber);
    text.Add(")");
  }
  text.Add("\nversion: ");
  text.Add(g_version);
  if (reason) {
    text.Add("\nreason: ");
    text.Add(reason);
  }
  const int attachment = g_attachment[0] ? ::open(g_attachment, O_RDONLY) : -1;
  Buffer attachmentPath = path;
  if (attachment >= 0) {
    attachmentPath.size -= 4;  // ".txt"
    attachmentPath.data[attachmentPath.size] = '\0';
    attachmentPath.Add(g_attachmentExtension);
    text.Add("\nattachment: ");
    const char* name = attachmentPath.data;
    for (const char* c = attachmentPath.data; *c; ++c)
      if (*c == '/') name = c + 1;
    text.Add(name);
  }
  text.Add("\nbacktrace:\n");
  WriteAll(fd, text.data, text.size);
  void* frames[64];
  int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.data, path.data);
  if (attachment >= 0) CopyAttachment(attachment, attachmentPath);
}

// The signal stays blocked while its handler runs, so the raise at the end takes effect when the
// handler returns.
void OnSignal(int sig, siginfo_t*, void*) {
  WriteReport(SignalName(sig), sig, nullptr);
  // Die the way the signal meant: default action, raised again.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnTerminate() {
  std::string reason = "std::terminate";
  // Terminate can also be reached without an active exception, for example by destroying a
  // joinable std::thread; the reason then stays as it is.
  if (auto error = std::current_exception()) {
    try {
      // An exception_ptr does not reveal its type or text, so the exception is thrown again and
      // caught here.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reason += " after an uncaught exception: ";
      reason += e.what();
    } catch (...) {
      reason += " after an uncaught exception of unknown type";
    }
  }
  WriteReport("terminate", 0, reason.c_str());
  // abort raises SIGABRT, which lands in OnSignal. g_reported is already set, so that handler
  // writes nothing more and lets the default action end the process.
  std::abort();
}

// Cuts the text to capacity - 1 bytes and terminates it, so capacity must be at least 1. A version
// of 70 characters keeps its first 63 in g_version.
void CopyInto(char* target, std::size_t capacity, const std::string& text) {
  std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

std::filesystem::path FolderSetting() {
  std::lock_guard lock(g_settingMutex);
  return g_folderSetting ? *g_folderSetting : DataFolder::Get() / CrashReporter::kFolderName;
}

}  // namespace

std::string_view ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
  }
  return "Unknown";
}

void CrashReporter::SetCollectionEnabled(bool enabled) {
  // Installing twice would save OnSignal as its own predecessor and lose the handlers that were
  // there before.
  if (enabled == g_enabled.load()) return;
  if (enabled) {
    std::filesystem::path folder = FolderSetting();
    if (!CreateFolders(folder)) Log::Warning("Crash reports: cannot create {}", folder.string());
    // Both copies must be complete before sigaction below, since a crash may call the handler
    // right after it.
    CopyInto(g_folder, sizeof(g_folder), folder.string());
    CopyInto(g_version, sizeof(g_version), AppInfo::Version());
    g_reported = false;
    void* warm[1];
    ::backtrace(warm, 1);  // loads the unwinder now rather than inside a handler
#ifndef __EMSCRIPTEN__     // a page has no signal stacks
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr);  // lets a stack overflow on this thread still be reported
#endif
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // SA_SIGINFO selects the three-argument handler, and SA_ONSTACK makes it run on the alternate
    // stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_previousTerminate = std::set_terminate(OnTerminate);
  } else {
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
  }
  g_enabled = enabled;
}

bool CrashReporter::IsCollectionEnabled() { return g_enabled.load(); }

void CrashReporter::SetReportFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(g_settingMutex);
  g_folderSetting = folder;
}

std::filesystem::path CrashReporter::ReportFolder() { return FolderSetting(); }

void CrashReporter::SetAttachment(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  // A name too long for its buffer would be cut into another name; the report then goes without it.
  if (file.empty() || extension.size() >= sizeof(g_attachmentExtension) ||
      file.string().size() >= sizeof(g_attachment)) {
    g_attachment[0] = '\0';
    return;
  }
  CopyInto(g_attachmentExtension, sizeof(g_attachmentExtension), extension);
  CopyInto(g_attachment, sizeof(g_attachment), file.string());
}

std::vector<std::filesystem::path> CrashReporter::Reports() {
  std::vector<std::filesystem::path> reports;
  auto folder = FolderSetting();
  for (const auto& name : ListFiles(folder))
    if (name.rfind("crash-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".txt")
      reports.push_back(folder / name);
  return reports;
}

void CrashReporter::CheckDependencies(std::function<void(DependencyStatus)> completion,
                                      PostToMainThread post) {
  // Read on the caller's thread, so a later SetReportFolder does not change a check that is
  // already queued.
  auto folder = FolderSetting();
  auto check = [folder, completion = std::move(completion), post]() {
    DependencyStatus status = DependencyStatus::Available;
    if (!CreateFolders(folder)) {
      status = DependencyStatus::UnavailableMissing;
    } else {
      // An existing folder may still be read-only, so a small file is written and deleted again to
      // find out.
      auto probe = folder / ".write-check";
      if (!AtomicWrite(probe, "ok", false))
        status = DependencyStatus::UnavailablePermission;
      else
        DeleteFile(probe);
    }
    if (!completion) return;
    if (post)
      post([completion, status] { completion(status); });
    else
      completion(status);
  };
  if (post)
    ThreadPool::Shared().Enqueue(std::move(check));
  else
    check();
}

}  // namespace Platform
