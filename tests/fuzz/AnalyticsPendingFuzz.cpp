/*
 * Writes each input as the pending events file, starts an analytics service on that folder without
 * background upload, and deletes the file afterwards. The process id in the folder name keeps
 * parallel runs apart.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Fuzz.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/fs/FileSystem.h"

// Nothing throws this type, so any exception escapes and counts.
struct NeverThrown {};

// The events a previous run could not send, read back at start.
TESSEL_FUZZ_TARGET(NeverThrown, {
  static const std::filesystem::path folder = "/tmp/tessel-fuzz-analytics-" + std::to_string(::getpid());
  static const bool made = Platform::CreateFolders(folder);
  (void)made;
  Platform::WriteWhole(folder / Platform::AnalyticsService::kPendingFile, text);
  Platform::AnalyticsService::Options options;
  options.folder = folder;
  options.uploadInBackground = false;
  {
    Platform::AnalyticsService service(options);
    (void)service.QueuedCount();
  }
  Platform::DeleteFile(folder / Platform::AnalyticsService::kPendingFile);
})
