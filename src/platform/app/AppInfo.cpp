/*
 * Answers questions about the running program from compile-time macros, plus two atomics that can
 * change while it runs. A debug override, when set, wins over the compiled-in build type, and a
 * separate flag marks the development environment. The build number comes from its own macro or is
 * computed from the version text.
 */
#include "platform/app/AppInfo.h"

#include <atomic>
#include <charconv>
#include <cstring>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace Platform {

namespace {

#ifdef TESSEL_DEBUG_BUILD
constexpr bool kDebugBuild = true;
#else
constexpr bool kDebugBuild = false;
#endif

// -1 no override, 0 release, 1 debug.
std::atomic<int> g_debugOverride{-1};
std::atomic<bool> g_devEnvironment{false};

}  // namespace

const std::string& AppInfo::Version() {
  static const std::string version = TESSEL_VERSION;
  return version;
}

int AppInfo::BuildNumber() {
#ifdef TESSEL_BUILD_NUMBER
  return TESSEL_BUILD_NUMBER;
#else
  static const int number = BuildNumberFromVersion(TESSEL_VERSION);
  return number;
#endif
}

PlatformKind AppInfo::CurrentPlatform() {
#if defined(__ANDROID__)
  return PlatformKind::Android;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
  return PlatformKind::IPhone;
#else
  return PlatformKind::MacOS;
#endif
#elif defined(_WIN32)
  return PlatformKind::Windows;
#elif defined(__linux__)
  return PlatformKind::Linux;
#else
  return PlatformKind::Other;
#endif
}

std::string_view AppInfo::PlatformName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::Linux:
      return "Linux";
    case PlatformKind::Windows:
      return "Windows";
    case PlatformKind::MacOS:
      return "MacOS";
    case PlatformKind::Android:
      return "Android";
    case PlatformKind::IPhone:
      return "IPhone";
    case PlatformKind::Other:
      break;
  }
  return "Other";
}

bool AppInfo::IsDebugBuild() {
  int value = g_debugOverride.load();
  // A negative value means no override, so the compiled-in constant decides; otherwise 1 means
  // debug and 0 release.
  return value < 0 ? kDebugBuild : value == 1;
}

void AppInfo::OverrideDebugBuild(std::optional<bool> debug) {
  g_debugOverride.store(debug ? (*debug ? 1 : 0) : -1);
}

bool AppInfo::IsDevelopmentEnvironment() { return g_devEnvironment.load(); }

void AppInfo::SetDevelopmentEnvironment(bool dev) { g_devEnvironment.store(dev); }

bool AppInfo::HasDevFlag(int argc, const char* const* argv) {
  // Starts at 1 because argv[0] is by convention the program name; null entries are skipped, since
  // strcmp must not be given one.
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "--dev") == 0) return true;
  return false;
}

int BuildNumberFromVersion(std::string_view version) {
  static constexpr int kWeights[] = {10000, 100, 1};
  int number = 0;
  for (int weight : kWeights) {
    auto dot = version.find('.');
    std::string_view part = version.substr(0, dot);
    int value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A part counts only when the whole of it parses, so "1.2.3-beta" gives 10200: parsing the
    // last part stops at the dash and it adds nothing.
    if (error == std::errc() && end == part.data() + part.size() && value >= 0) number += value * weight;
    // "2.15" ends here after two parts, as 2 * 10000 + 15 * 100 = 21500; with three weights, a
    // fourth part is never looked at.
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return number;
}

}  // namespace Platform
