/*
 * Turns JSON text into checked values and reports the first misfit as a ConfigError that names the
 * file. Text goes through Parse, which converts parser errors, and the accessors then look up keys
 * and check type and range, ending in Fail when something does not fit. SettingsReader builds on
 * the same steps with its own wording for fields and treats an absent file as no settings. Unknown
 * keys are the exception: they are logged and reading goes on.
 */
#include "platform/json/ConfigReader.h"

#include <algorithm>
#include <cstdint>

#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform::Json {

std::string Found(const Value& value) {
  std::string text = Dump(value);
  // The cut text is 57 bytes plus three dots, 60 in all. A dump of exactly 60 bytes stays whole.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return "found " + text;
}

std::string FieldPath(std::string_view parent, std::string_view key) {
  return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}

std::string ElementPath(std::string_view list, std::size_t index) {
  return fmt::format("{}[{}]", list, index);
}

std::optional<int> WholeNumber(const Value& value, int min, int max) {
  std::int64_t number = 0;
  // Unsigned comes first because the library's integer test accepts unsigned values too. With the
  // default bounds 3000000000 is refused here, before any narrowing. A number written as 1.0 is
  // stored as floating point and gives nullopt.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) return std::nullopt;
    number = static_cast<std::int64_t>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    number = value.get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (number < min || number > max) return std::nullopt;
  return static_cast<int>(number);
}

Value ConfigReader::Parse(std::string_view text, std::string_view notJson) const {
  try {
    return Json::Parse(text);
  } catch (const JsonError& error) {
    throw ConfigError(fmt::format("{}: {}: {}", _file, notJson, error.what()));
  }
}

// With file "a.json", field "rate", expected "a number" and then "found true", the message is
// "a.json: rate: expected a number, found true".
void ConfigReader::Fail(std::string_view field, std::string_view expected, std::string_view then) const {
  std::string message = _file + ": ";
  if (!field.empty()) message += fmt::format("{}: ", field);
  message += fmt::format("expected {}", expected);
  if (!then.empty()) message += fmt::format(", {}", then);
  throw ConfigError(message);
}

// The result refers into the object, so the object must outlive it.
const Value& ConfigReader::Require(const Value& object, std::string_view parent, const char* key,
                                   std::string_view expected) const {
  const auto it = object.find(key);
  if (it == object.end()) Fail(FieldPath(parent, key), expected, kMissing);
  return *it;
}

Value ConfigReader::ParseFile(std::uintmax_t limit) const {
  auto read = ReadFileWithin(_file, limit);
  if (!read.bytes) {
    if (read.failure == ReadFailure::TooLarge) Fail("", fmt::format("a file of at most {} bytes", limit));
    if (read.failure == ReadFailure::Unreadable) Fail("", "a readable file");
    // Reached for a missing path and for one that is not a regular file, such as a folder. Fail
    // does not return, so the bytes are present below.
    Fail("", "a file", "but there is none");
  }
  return Parse(*read.bytes);
}

Value ConfigReader::ParseObject(std::string_view text) const {
  Value root = Parse(text, "not valid JSON");
  if (!root.is_object()) Fail("$", "an object");
  return root;
}

const Value* ConfigReader::Find(const Value& object, std::string_view parent, const char* key) const {
  if (!object.is_object()) Fail(parent, "an object");
  const auto it = object.find(key);
  // The pointer refers into the object. A key holding JSON null still gives a pointer, so Number
  // refuses it instead of using the fallback.
  return it == object.end() ? nullptr : &*it;
}

float ConfigReader::Number(const Value& object, std::string_view parent, const char* key, float fallback,
                           float min, float max) const {
  const Value* value = Find(object, parent, key);
  if (!value) return fallback;
  const std::string field = FieldPath(parent, key);
  if (!value->is_number()) Fail(field, "a number");
  const double number = value->get<double>();
  // A value outside the bounds fails rather than being clamped. Both ends are allowed.
  if (number < min || number > max)
    Fail(field, "a number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<float>(number);
}

std::string ConfigReader::Text(const Value& object, std::string_view parent, const char* key) const {
  const Value* value = Find(object, parent, key);
  // A missing key, another type and an empty text all give the same message.
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
    Fail(FieldPath(parent, key), "a non-empty text");
  return value->get<std::string>();
}

// Looks at this object's own keys, not at nested ones. ReadObject calls it before reading fields,
// so a misspelt key is logged before its missing counterpart throws.
void ConfigReader::WarnUnknown(const Value& object, std::string_view path,
                               const std::vector<std::string_view>& keys) const {
  for (const auto& [key, value] : object.items())
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      Log::Warning("{}: {}: unknown field ignored", _file, FieldPath(path, key));
}

std::optional<std::string> SettingsReader::ReadFile(const std::filesystem::path& path,
                                                    std::uintmax_t maxBytes) {
  // Absence is settled first, so a failed read after this point throws instead of passing for
  // defaults. The read also logs its specific reason, which the exception leaves out.
  if (!FileExists(path)) return std::nullopt;
  auto text = ReadFileBounded(path, maxBytes, false);
  if (!text) throw ConfigError(fmt::format("{}: cannot be read", path.string()));
  return text;
}

Value SettingsReader::Root(std::string_view text) const {
  Value root = Parse(text, "not valid JSON");
  if (!root.is_object()) FailField("(root)", "a JSON object");
  return root;
}

void SettingsReader::FailField(std::string_view field, std::string_view expected) const {
  // The quoted name takes the place of the field path, as in "a.json: field 'volume': expected a
  // number".
  Fail(fmt::format("field '{}'", field), expected);
}

}  // namespace Platform::Json
