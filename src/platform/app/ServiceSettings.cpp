#include "platform/app/ServiceSettings.h"

#include <type_traits>

#include <fmt/format.h>

#include "platform/json/ConfigReader.h"

namespace Platform {

namespace {

using Json::Value;

struct Reader : Json::SettingsReader {
  using SettingsReader::SettingsReader;

  // A missing key leaves the output untouched, which is how the default survives; a key of the
  // wrong type is an error, not a fallback.
  void ReadText(const Value& root, const char* field, std::string& out) const {
    auto it = root.find(field);
    if (it == root.end()) return;
    if (!it->is_string()) FailField(field, "a text");
    out = it->get<std::string>();
  }

  // T is deduced from both the output and the minimum, so their types must match exactly; that is
  // why the expiry below passes 0.0 and not 0.
  template <typename T>
  void ReadNumber(const Value& root, const char* field, T& out, T min) const {
    auto it = root.find(field);
    if (it == root.end()) return;
    if constexpr (std::is_floating_point_v<T>) {
      if (!it->is_number()) FailField(field, fmt::format("a number of at least {}", min));
    } else {
      // Whole-number fields refuse a fraction form such as 20.0, even though its value is whole.
      if (!it->is_number_integer()) FailField(field, fmt::format("a whole number of at least {}", min));
    }
    T value = it->get<T>();
    if (value < min) FailField(field, fmt::format("a number of at least {}", min));
    out = value;
  }
};

}  // namespace

ServiceSettings ServiceSettings::Parse(std::string_view text, const std::string& fileName) {
  const Reader r(fileName);
  const Value root = r.Root(text);
  ServiceSettings s;
  r.ReadText(root, "remoteConfigUrl", s.remoteConfigUrl);
  r.ReadNumber(root, "remoteConfigCacheExpiryHours", s.remoteConfigCacheExpiryHours, 0.0);
  r.ReadNumber(root, "requestTimeoutSeconds", s.requestTimeoutSeconds, 1);
  r.ReadText(root, "analyticsUploadUrl", s.analyticsUploadUrl);
  r.ReadNumber(root, "analyticsBatchSize", s.analyticsBatchSize, 1);
  r.ReadNumber<std::int64_t>(root, "analyticsFileMaxBytes", s.analyticsFileMaxBytes, 1024);
  r.ReadNumber(root, "analyticsFileCount", s.analyticsFileCount, 1);
  r.ReadText(root, "supportAddress", s.supportAddress);
  r.ReadText(root, "makerPageUrl", s.makerPageUrl);
  r.ReadText(root, "privacyPageUrl", s.privacyPageUrl);
  return s;
}

ServiceSettings ServiceSettings::Load(const std::filesystem::path& file) {
  const auto text = Json::SettingsReader::ReadFile(file, 64 * 1024);
  return text ? Parse(*text, file.string()) : ServiceSettings{};
}

}  // namespace Platform
