#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

enum class PlatformKind { Linux, Windows, MacOS, Android, IPhone, Other };

// Facts about the running application, fixed by the build except the development flag.
class AppInfo {
 public:
  // The project version, "major.minor.patch".
  static const std::string& Version();
  // TESSEL_BUILD_NUMBER when the build sets it, else major * 10000 + minor * 100 + patch.
  static int BuildNumber();
  static PlatformKind CurrentPlatform();
  static std::string_view PlatformName(PlatformKind kind);
  // A Debug build; tests may override it.
  static bool IsDebugBuild();
  static void OverrideDebugBuild(std::optional<bool> debug);
  // Running inside the development environment: set by --dev alone, never by a file a player's copy
  // could carry.
  static bool IsDevelopmentEnvironment();
  static void SetDevelopmentEnvironment(bool dev);
  // Debug build or development environment: where extra diagnostics are logged.
  static bool IsDevelopmentBuild() { return IsDebugBuild() || IsDevelopmentEnvironment(); }
  // True when "--dev" is among the arguments (for entry points that do not parse it themselves).
  static bool HasDevFlag(int argc, const char* const* argv);
};

// "1.2.3" -> 10203; parts that are missing or not numbers count as 0.
int BuildNumberFromVersion(std::string_view version);

}  // namespace Platform
