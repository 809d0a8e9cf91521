#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/threads/ThreadPool.h"

namespace Platform {

struct ServiceSettings;

enum class FetchStatus { NoFetchYet, Pending, Success, Failure };
std::string_view ToString(FetchStatus status);

// Values set for this run only, by a developer: they win over the activated values and the defaults
// of every service, and are never stored. Main thread only.
class RemoteOverrides {
 public:
  static void Set(const std::string& key, std::string value);
  static void Clear();
  static std::optional<std::string> Find(const std::string& key);
  static const std::map<std::string, std::string>& All();
};

// Remote configuration: values fetched from a server as a JSON object of key -> text, kept in a folder
// with the time of the fetch, and made current by Activate. Values read by GetValue come from the last
// activation (kept across launches), else from the defaults, else empty text.
//
// Completions go through `post` (set it to the runner's CallOnMainThread to have them on the main
// thread, at the end of a frame), and nothing waits for the server; without `post` the call waits for
// the answer and calls the completion before it returns (tools and tests on the desktop: a page has
// no other thread the answer could come from). All methods are for the main thread.
class RemoteConfigService {
 public:
  static constexpr std::size_t kMaxResponseBytes = 1024 * 1024;
  static constexpr const char* kFetchedFile = "fetched.json";
  static constexpr const char* kActiveFile = "active.json";

  struct Options {
    // Empty: every fetch fails at once, as without a network.
    std::string url;
    // Holds the fetched and the activated values; created when missing.
    std::filesystem::path folder;
    PostToMainThread post;
    std::chrono::seconds timeout{10};
  };
  // The address and time-out from the settings, the folder "RemoteConfig" in the data folder.
  static Options OptionsFrom(const ServiceSettings& settings, PostToMainThread post);

  explicit RemoteConfigService(Options options);
  // Completions still pending are dropped; a request in flight is broken off.
  ~RemoteConfigService();
  RemoteConfigService(const RemoteConfigService&) = delete;
  RemoteConfigService& operator=(const RemoteConfigService&) = delete;

  // Replaces the defaults.
  void SetDefaults(std::map<std::string, std::string> defaults);
  // Keys are used exactly as given; an override of this run comes first. A key nobody set gives an
  // empty text.
  std::string GetValue(const std::string& key) const;

  // Stored values younger than cacheExpiry are served without a request. A failed fetch keeps the
  // values fetched before and activates nothing.
  void Fetch(std::chrono::seconds cacheExpiry, std::function<void(FetchStatus)> completion);
  FetchStatus LastFetchStatus() const;
  // Makes the fetched values the current ones and stores them; `true` when that changed any value.
  // An answer with a value the check finds fault with is refused whole, with one warning naming its
  // keys: the values in force stay.
  void Activate(std::function<void(bool)> completion);

  // What is wrong with `text` as the value of `key` for the one who reads it, or none when it reads.
  using ValueCheck =
      std::function<std::optional<std::string>(const std::string& key, const std::string& text)>;
  // Replaces the check that Activate applies; without one every text is taken.
  void SetValueCheck(ValueCheck check);

 private:
  struct Impl;
  std::shared_ptr<Impl> _impl;
};

}  // namespace Platform
