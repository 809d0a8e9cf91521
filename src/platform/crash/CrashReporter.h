#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/threads/ThreadPool.h"

namespace Platform {

enum class DependencyStatus { Available, UnavailableMissing, UnavailablePermission };
std::string_view ToString(DependencyStatus status);

// Crash reports: while collection is on, a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or
// std::terminate writes "crash-<utc seconds>-<pid>.txt" (time, signal, version, reason, backtrace)
// into the report folder, and the process then dies as it would have.
class CrashReporter {
 public:
  static constexpr const char* kFolderName = "Crashes";

  // Installs or removes the handlers. Main thread; not while a crash is being reported.
  static void SetCollectionEnabled(bool enabled);
  static bool IsCollectionEnabled();
  // Default: "Crashes" in the data folder. A change takes effect at the next SetCollectionEnabled(true).
  static void SetReportFolder(const std::filesystem::path& folder);
  static std::filesystem::path ReportFolder();
  // A file copied beside each report as "crash-<utc seconds>-<pid><its extension>", as it is at the
  // crash, and named in the report; empty: none. Main thread.
  static void SetAttachment(const std::filesystem::path& file);
  // Reports in the folder, oldest name first.
  static std::vector<std::filesystem::path> Reports();

  // "Available" when the report folder can be created and written. Runs on the thread pool and
  // completes through `post`; without `post` it runs and completes inside the call.
  static void CheckDependencies(std::function<void(DependencyStatus)> completion, PostToMainThread post = {});
};

}  // namespace Platform
