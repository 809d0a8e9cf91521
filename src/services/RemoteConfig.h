#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Tessel {

// The game's view of remote configuration: built-in defaults, then values read with the build's
// prefix, so that debug and release builds read separate parameters of one remote project.
class RemoteConfig {
 public:
  // "stag_" in a debug build, "prod_" otherwise.
  static std::string_view kPrefix();

  // Before Initialize. A key given twice throws std::logic_error "Remote default is already added".
  void AddDefaultData(const std::string& key, std::string value);
  // Hands the defaults to the remote-configuration service and forgets them.
  void Initialize();
  // The activated value, else the default, else empty text.
  std::string GetData(const std::string& key) const;

 private:
  std::map<std::string, std::string> _defaultData;
};

}  // namespace Tessel
