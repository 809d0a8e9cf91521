#include "platform/json/Json.h"

namespace Platform::Json {

namespace {

// Whether containers nest deeper than the limit. Only brackets outside texts count; for text that is
// not JSON the answer may be off, but such text is refused either way.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inText = false;
  bool escaped = false;
  for (const char c : text) {
    if (inText) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

Value Parse(std::string_view text) {
  // Measured before parsing: the parser's own callback for this would make large lists quadratic.
  if (NestsDeeperThan(text, kMaxDepth))
    throw JsonError("the text nests deeper than " + std::to_string(kMaxDepth) + " levels");
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    // The library's "[json.exception.parse_error.101] " prefix names its internals, not the text.
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
      const auto end = message.find("] ");
      if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    throw JsonError(std::string(message));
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
