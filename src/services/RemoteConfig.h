#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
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
  // Hands the defaults to the remote-configuration service and forgets them, and has the service
  // refuse an answer whose values the game's readers could not use.
  void Initialize();
  // The activated value, else the default, else empty text.
  std::string GetData(const std::string& key) const;

  // What the reader of the value `key` ("ads", "appInfos", "rateConfig") would find wrong with
  // `text`; none for a text it reads, and for a key the game does not read.
  static std::optional<std::string> ValueFault(std::string_view key, const std::string& text);

  // Fetches new values and activates them for the next launch. `ended` gets true once the answer
  // is activated or refused, false when the fetch failed.
  static void FetchForNextLaunch(std::chrono::seconds cacheExpiry, std::function<void(bool)> ended);

 private:
  std::map<std::string, std::string> _defaultData;
};

}  // namespace Tessel
