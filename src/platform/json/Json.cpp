#include "platform/json/Json.h"

namespace Platform::Json {

Value Parse(std::string_view text) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    throw JsonError(error.what());
  }
}

std::string Dump(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

namespace Detail {

std::string Shown(std::string_view text) {
  return text.size() > 40 ? std::string(text.substr(0, 37)) + "..." : std::string(text);
}

void Fail(std::string_view path, std::string_view expected, const Value& found) {
  // Containers are only described: dumping one from a hostile file could recurse without bound.
  std::string shown;
  if (found.is_object())
    shown = "an object";
  else if (found.is_array())
    shown = "a list";
  else
    shown = Dump(found);
  throw JsonError(std::string(path) + ": expected " + std::string(expected) + ", found " + Shown(shown));
}

}  // namespace Detail

}  // namespace Platform::Json
