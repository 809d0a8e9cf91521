#pragma once

// Strict reading of a configuration file: the first value that does not fit stops the reading with one
// ConfigError, "<file>: <field>: expected <what>, found <value>".
//
// A configuration type may list its fields once with VisitFields (see Json.h) and be read whole with
// ReadFields; a number field may carry its bounds there: v("rate", self.rate, Range{0, 1}).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "platform/json/ConfigError.h"
#include "platform/json/Json.h"

namespace Platform::Json {

// After "expected …": the field is not there.
inline constexpr std::string_view kMissing = "but the field is missing";

// "found <value>", a long value cut short.
std::string Found(const Value& value);
// "parent.key", or the key alone at the top.
std::string FieldPath(std::string_view parent, std::string_view key);
// "list[index]".
std::string ElementPath(std::string_view list, std::size_t index);
// The value when it is a whole number from min to max.
std::optional<int> WholeNumber(const Value& value, int min = INT_MIN, int max = INT_MAX);

// The names of a list of (value, name) pairs as a message offers them: "\"a\", \"b\" or \"c\"".
template <typename Names>
std::string Choices(const Names& names) {
  std::string text;
  std::size_t left = std::size(names);
  for (const auto& [value, name] : names) {
    text += "\"" + std::string(name) + "\"";
    if (--left > 0) text += left == 1 ? " or " : ", ";
  }
  return text;
}

// The bounds of a number field: "a number from <min> to <max>".
struct Range {
  double min;
  double max;
};

// The largest input file a tool reads: far above any real board or replay.
inline constexpr std::uintmax_t kInputFileLimit = 16u * 1024u * 1024u;

class ConfigReader {
 public:
  // The file as the messages name it.
  explicit ConfigReader(std::string file) : _file(std::move(file)) {}
  const std::string& File() const { return _file; }

  // The text as JSON; text that is not JSON, or nests deeper than kMaxDepth, fails with
  // "<file>: <notJson>: <the parser's description>".
  Value Parse(std::string_view text, std::string_view notJson = "expected JSON text") const;
  // File() read (at most `limit` bytes) and parsed; a missing, unreadable or larger file fails too.
  Value ParseFile(std::uintmax_t limit = kInputFileLimit) const;

  // "<file>: <field>: expected <what>", then ", <then>" when given (Found(value), kMissing). An empty
  // field leaves its part out.
  [[noreturn]] void Fail(std::string_view field, std::string_view expected, std::string_view then = {}) const;

  // The key's value; missing, it fails with kMissing.
  const Value& Require(const Value& object, std::string_view parent, const char* key,
                       std::string_view expected) const;

  // For files whose messages do not show the value found: the text's top-level object ("not valid
  // JSON", "$: expected an object"), the key's value or nullptr (the object must be one), a number from
  // min to max with a fallback for an absent key, and a non-empty text that must be there.
  Value ParseObject(std::string_view text) const;
  const Value* Find(const Value& object, std::string_view parent, const char* key) const;
  float Number(const Value& object, std::string_view parent, const char* key, float fallback, float min,
               float max) const;
  std::string Text(const Value& object, std::string_view parent, const char* key) const;

  // Every listed field of the object from the json, whose top level the messages call "(top level)":
  // each must be there and fit; keys that are not fields are most likely typing errors, warned about
  // and ignored.
  template <Detail::HasFields T>
  void ReadFields(const Value& json, T& object) const {
    ReadObject(json, "", object);
  }

 private:
  struct FieldReader;

  // What the message calls a value of the type.
  template <typename F>
  static constexpr std::string_view Kind() {
    if constexpr (std::is_same_v<F, int>)
      return "a whole number";
    else if constexpr (std::is_floating_point_v<F>)
      return "a number";
    else if constexpr (Detail::HasFields<F>)
      return "an object";
    else if constexpr (std::is_same_v<F, std::vector<int>>)
      return "a list of whole numbers";
    else if constexpr (Detail::IsVector<F>::value && Detail::HasFields<typename F::value_type>)
      return "a list of objects";
    else
      static_assert(sizeof(F) == 0, "no strict reading for this type");
  }

  void WarnUnknown(const Value& object, std::string_view path,
                   const std::vector<std::string_view>& keys) const;

  // Defined below FieldReader, which must be complete there (Clang insists).
  template <typename T>
  void ReadObject(const Value& json, const std::string& path, T& object) const;

  template <typename F>
  void ReadValue(const Value& json, const std::string& path, F& value) const {
    if constexpr (std::is_same_v<F, int>) {
      const auto number = WholeNumber(json);
      if (!number) Fail(path, "a whole number in the 32-bit range", Found(json));
      value = *number;
    } else if constexpr (std::is_floating_point_v<F>) {
      if (!json.is_number()) Fail(path, Kind<F>(), Found(json));
      value = json.get<F>();
    } else if constexpr (Detail::HasFields<F>) {
      ReadObject(json, path, value);
    } else {
      if (!json.is_array()) Fail(path, Kind<F>(), Found(json));
      value.clear();
      for (std::size_t i = 0; i < json.size(); ++i)
        ReadValue(json[i], ElementPath(path, i), value.emplace_back());
    }
  }

  std::string _file;
};

struct ConfigReader::FieldReader {
  const ConfigReader& reader;
  const Value& json;
  const std::string& path;

  template <typename F>
  void operator()(const char* key, F& field) {
    reader.ReadValue(reader.Require(json, path, key, Kind<F>()), FieldPath(path, key), field);
  }

  template <typename F>
  void operator()(const char* key, F& field, Range range) {
    static_assert(std::is_floating_point_v<F>, "bounds are for number fields");
    const std::string bounds = fmt::format("a number from {} to {}", range.min, range.max);
    const Value& value = reader.Require(json, path, key, bounds);
    const std::string at = FieldPath(path, key);
    reader.ReadValue(value, at, field);
    // Written so that NaN fails too; shown as read, so a number too large for the field shows as inf.
    if (!(field >= range.min && field <= range.max)) reader.Fail(at, bounds, fmt::format("found {}", field));
  }
};

template <typename T>
void ConfigReader::ReadObject(const Value& json, const std::string& path, T& object) const {
  if (!json.is_object()) Fail(path.empty() ? "(top level)" : path, "an object", Found(json));
  std::vector<std::string_view> keys;
  auto collect = [&keys](const char* key, auto&&...) { keys.emplace_back(key); };
  T::VisitFields(object, collect);
  WarnUnknown(json, path, keys);
  FieldReader reader{*this, json, path};
  T::VisitFields(object, reader);
}

// A settings file: every key may be left out, and no file at all gives the defaults. Its messages read
// "<file>: field '<name>': expected <what>".
class SettingsReader : public ConfigReader {
 public:
  using ConfigReader::ConfigReader;

  // The file's text, nullopt when there is no file; one that cannot be read (or is larger than maxBytes)
  // fails with "<path>: cannot be read".
  static std::optional<std::string> ReadFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

  // The text's top-level object.
  Value Root(std::string_view text) const;
  [[noreturn]] void FailField(std::string_view field, std::string_view expected) const;
};

}  // namespace Platform::Json
