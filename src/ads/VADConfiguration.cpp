/*
 * Reads the ad settings from JSON text and keeps one shared result for the process. Instance calls
 * Load on the default asset path, Load hands the file's text to Parse, and Parse fills a
 * default-constructed object field by field, so absent fields keep their defaults and unknown ones
 * are ignored. Unusable settings are thrown as VADConfigurationError, which Instance turns into a
 * log line and a null result. The kept result is one static, which SetInstance and ResetInstance
 * overwrite.
 */
#include "ads/VADConfiguration.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/fs/AssetsFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace Tessel {

namespace {

namespace Json = Platform::Json;

// Reports the expected form but not the value found, so a wrongly typed sdkKey is not repeated in
// this message.
[[noreturn]] void Fail(const std::string& file, std::string_view field, std::string_view expected) {
  throw VADConfigurationError(fmt::format("{}: field '{}': expected {}", file, field, expected));
}

// An explicit null is an error here, whereas ReadObject takes null as a request to clear the
// field.
void ReadBool(const Json::Value& root, const char* field, bool& out, const std::string& file) {
  auto it = root.find(field);
  if (it == root.end()) return;
  if (!it->is_boolean()) Fail(file, field, "true or false");
  out = it->get<bool>();
}

// Objects of plain fields; the reader's message names the path and what it found.
template <typename T>
void ReadObject(const Json::Value& root, const char* field, std::optional<T>& out, const std::string& file) {
  auto it = root.find(field);
  if (it == root.end()) return;
  if (it->is_null()) {
    out.reset();
    return;
  }
  if (!it->is_object()) Fail(file, field, "an object");
  // Filled apart from out, so an object that throws halfway leaves out as it was.
  T value;
  try {
    Json::Read(*it, value, field);
  } catch (const Json::JsonError& e) {
    throw VADConfigurationError(fmt::format("{}: {}", file, e.what()));
  }
  out = std::move(value);
}

// The flag tells "not tried yet" from "tried and failed", since the pointer is null in both cases.
struct Kept {
  bool loaded = false;
  std::shared_ptr<const VADConfiguration> configuration;
};

Kept& KeptInstance() {
  static Kept kept;
  return kept;
}

}  // namespace

VADConfiguration VADConfiguration::Parse(std::string_view text, const std::string& fileName) {
  Json::Value root;
  try {
    root = Json::Parse(text);
  } catch (const Json::JsonError& e) {
    throw VADConfigurationError(fmt::format("{}: not valid JSON: {}", fileName, e.what()));
  }
  if (!root.is_object()) Fail(fileName, "(root)", "a JSON object");
  VADConfiguration c;
  ReadBool(root, "autoInit", c.autoInit, fileName);
  ReadBool(root, "logging", c.logging, fileName);
  if (auto it = root.find("retryWaitTimes"); it != root.end()) {
    constexpr const char* kExpected = "a list of one or more wait times in seconds, each 0 or more";
    if (!it->is_array() || it->empty()) Fail(fileName, "retryWaitTimes", kExpected);
    // The file's list replaces the defaults instead of extending them: [10, 20] gives two waits,
    // not six.
    c.retryWaitTimes.clear();
    for (const auto& wait : *it) {
      if (!wait.is_number() || !std::isfinite(wait.get<double>()) || wait.get<double>() < 0)
        Fail(fileName, "retryWaitTimes", kExpected);
      c.retryWaitTimes.push_back(wait.get<float>());
    }
  }
  if (auto it = root.find("bannerPosition"); it != root.end()) {
    auto position =
        it->is_string() ? Platform::Ads::ParseBannerPosition(it->get<std::string>()) : std::nullopt;
    if (!position) Fail(fileName, "bannerPosition", "one of " + Platform::Ads::BannerPositionNames());
    c.bannerPosition = *position;
  }
  if (auto it = root.find("sdkKey"); it != root.end()) {
    if (it->is_null()) {
      c.sdkKey.clear();
    } else {
      if (!it->is_string()) Fail(fileName, "sdkKey", "a text");
      c.sdkKey = it->get<std::string>();
    }
  }
  ReadObject(root, "iOSAdConfig", c.iOSAdConfig, fileName);
  ReadObject(root, "androidAdConfig", c.androidAdConfig, fileName);
  ReadObject(root, "interstitialConfig", c.interstitialConfig, fileName);
  return c;
}

std::optional<VADConfiguration> VADConfiguration::Load(const std::filesystem::path& file) {
  // Tested first so that a missing file gives nullopt, while one that exists but yields no text is
  // an error.
  if (!Platform::FileExists(file)) return std::nullopt;
  auto text = Platform::ReadFileBounded(file, 256 * 1024, false);
  if (!text) throw VADConfigurationError(fmt::format("{}: cannot be read", file.string()));
  return Parse(*text, file.string());
}

std::filesystem::path VADConfiguration::DefaultFile() { return Platform::AssetsFolder() / kAssetPath; }

std::shared_ptr<const VADConfiguration> VADConfiguration::Instance() {
  Kept& kept = KeptInstance();
  if (kept.loaded) return kept.configuration;
  // Set before the attempt, so a malformed file is read and logged once and later calls return the
  // same nullptr until ResetInstance.
  kept.loaded = true;
  try {
    auto loaded = Load(DefaultFile());
    auto configuration = std::make_shared<VADConfiguration>(loaded ? std::move(*loaded) : VADConfiguration{});
    // Applies to the defaults too, so the key arrives even without an asset; an empty variable
    // counts as unset. A malformed file throws before this point and still ends in nullptr.
    if (const char* key = std::getenv(kSdkKeyVariable); key && *key) configuration->sdkKey = key;
    kept.configuration = std::move(configuration);
  } catch (const VADConfigurationError& e) {
    Platform::Log::Error("{}", e.what());
    kept.configuration = nullptr;
  }
  return kept.configuration;
}

void VADConfiguration::SetInstance(std::shared_ptr<const VADConfiguration> configuration) {
  // Counts as loaded even for nullptr, which stops Instance from reading the asset.
  KeptInstance() = {true, std::move(configuration)};
}

void VADConfiguration::ResetInstance() { KeptInstance() = {}; }

}  // namespace Tessel
