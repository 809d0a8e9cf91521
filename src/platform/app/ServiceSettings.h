#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/json/ConfigError.h"

namespace Platform {

// A settings file that cannot be used.
using ServiceSettingsError = Json::ConfigError;

// Where the outside services live and how the clients treat them. Empty addresses keep a run off
// the network: the remote fetch fails at once and analytics stay in the local file.
struct ServiceSettings {
  static constexpr const char* kAssetPath = "config/services.json";

  // GET returns a JSON object of key -> text. "http://host:port/path" (https where the build has TLS).
  std::string remoteConfigUrl;
  // Cache expiry a release build passes to the fetch.
  double remoteConfigCacheExpiryHours = 6;
  int requestTimeoutSeconds = 10;
  // POST of a JSON array of events; empty: no upload.
  std::string analyticsUploadUrl;
  // Events queued before an upload is tried.
  int analyticsBatchSize = 20;
  // The local event file is rotated past this size; this many old files are kept.
  std::int64_t analyticsFileMaxBytes = 1024 * 1024;
  int analyticsFileCount = 3;
  // Where players are sent from the settings and the consent screen. Only http, https and mailto
  // addresses are ever opened.
  std::string supportAddress = "support@tessel.example";
  std::string makerPageUrl = "https://tessel.example/games";
  std::string privacyPageUrl = "https://tessel.example/privacy";

  // Missing keys keep their defaults; unknown keys are ignored.
  static ServiceSettings Parse(std::string_view text, const std::string& fileName);
  // A missing file gives the defaults; an unreadable or malformed one throws ServiceSettingsError.
  static ServiceSettings Load(const std::filesystem::path& file);
};

}  // namespace Platform
