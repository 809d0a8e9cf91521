#include "platform/app/ServiceSettings.h"

#include <type_traits>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/fs/FileSystem.h"

namespace Platform {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& file, std::string_view field, std::string_view expected) {
  throw ServiceSettingsError(fmt::format("{}: field '{}': expected {}", file, field, expected));
}

void ReadText(const Json& root, const char* field, std::string& out, const std::string& file) {
  auto it = root.find(field);
  if (it == root.end()) return;
  if (!it->is_string()) Fail(file, field, "a text");
  out = it->get<std::string>();
}

template <typename T>
void ReadNumber(const Json& root, const char* field, T& out, T min, const std::string& file) {
  auto it = root.find(field);
  if (it == root.end()) return;
  if constexpr (std::is_floating_point_v<T>) {
    if (!it->is_number()) Fail(file, field, fmt::format("a number of at least {}", min));
  } else {
    if (!it->is_number_integer()) Fail(file, field, fmt::format("a whole number of at least {}", min));
  }
  T value = it->get<T>();
  if (value < min) Fail(file, field, fmt::format("a number of at least {}", min));
  out = value;
}

}  // namespace

ServiceSettings ServiceSettings::Parse(std::string_view text, const std::string& fileName) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    throw ServiceSettingsError(fmt::format("{}: not valid JSON: {}", fileName, e.what()));
  }
  if (!root.is_object()) Fail(fileName, "(root)", "a JSON object");
  ServiceSettings s;
  ReadText(root, "remoteConfigUrl", s.remoteConfigUrl, fileName);
  ReadNumber(root, "remoteConfigCacheExpiryHours", s.remoteConfigCacheExpiryHours, 0.0, fileName);
  ReadNumber(root, "requestTimeoutSeconds", s.requestTimeoutSeconds, 1, fileName);
  ReadText(root, "analyticsUploadUrl", s.analyticsUploadUrl, fileName);
  ReadNumber(root, "analyticsBatchSize", s.analyticsBatchSize, 1, fileName);
  ReadNumber<std::int64_t>(root, "analyticsFileMaxBytes", s.analyticsFileMaxBytes, 1024, fileName);
  ReadNumber(root, "analyticsFileCount", s.analyticsFileCount, 1, fileName);
  if (auto it = root.find("developmentEnvironment"); it != root.end()) {
    if (!it->is_boolean()) Fail(fileName, "developmentEnvironment", "true or false");
    s.developmentEnvironment = it->get<bool>();
  }
  return s;
}

ServiceSettings ServiceSettings::Load(const std::filesystem::path& file) {
  if (!FileExists(file)) return {};
  auto text = ReadFileBounded(file, 64 * 1024, false);
  if (!text) throw ServiceSettingsError(fmt::format("{}: cannot be read", file.string()));
  return Parse(*text, file.string());
}

}  // namespace Platform
