#pragma once

#include "platform/app/ServiceSettings.h"
#include "platform/threads/ThreadPool.h"

namespace Platform {

class RemoteConfigService;
class AnalyticsService;

// The process-wide clients of the outside services, made once at start-up from the settings.
// Crash reporting is the static CrashReporter.
class OutsideServices {
 public:
  // After the data folder is known. `post` hands completions to the main thread (the runner's
  // CallOnMainThread). A second call replaces the clients.
  static void Initialize(const ServiceSettings& settings, PostToMainThread post);
  static bool IsInitialized();
  // Before Initialize: std::logic_error "Services are not initialized".
  static RemoteConfigService& RemoteConfig();
  static AnalyticsService& Analytics();
  static const ServiceSettings& Settings();
  // Before exit: ends the requests in flight at once and keeps queued events for the next launch.
  static void Shutdown();
};

}  // namespace Platform
