/*
 * Turns a JSON array of timed input into ScriptEntry values. ParseScript walks the array once and
 * stops at the first bad entry, so the caller gets either the whole list in time order or nullopt
 * with a message, not a partial script. An empty array is valid and gives an empty list.
 */
#include "app/InputScript.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "platform/json/Json.h"

namespace Tessel {

using Platform::Engine::ScriptEntry;

namespace {

// Nullopt covers both a value of another type and a number that is not finite, so callers have one
// result to test.
std::optional<float> ScriptNumber(const Platform::Json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace

std::optional<std::vector<ScriptEntry>> ParseScript(const std::string& text, std::string& error) {
  Platform::Json::Value doc;
  try {
    doc = Platform::Json::Parse(text);
  } catch (const Platform::Json::JsonError& parseError) {
    error = fmt::format("the script is not valid JSON: {}", parseError.what());
    return std::nullopt;
  }
  if (!doc.is_array()) {
    error = "the script must be a JSON array of entries";
    return std::nullopt;
  }
  std::vector<ScriptEntry> out;
  float lastAt = 0;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const auto& e = doc[i];
    // Returns nullopt so that each check can report and leave in one statement. The index in the
    // message counts from 0.
    auto fail = [&](const std::string& why) {
      error = fmt::format("script entry {} ({}): {}", i, e.dump(), why);
      return std::nullopt;
    };
    if (!e.is_object()) return fail("expected an object");
    if (!e.contains("at")) return fail("missing \"at\" (seconds)");
    auto at = ScriptNumber(e["at"]);
    if (!at || *at < 0) return fail("\"at\" must be a number of seconds, 0 or more");
    // Equal times are allowed: 1, 1, 2 passes, while 1, 0.5 stops at entry 1.
    if (*at < lastAt) return fail("entries must be in time order");
    lastAt = *at;
    ScriptEntry entry;
    entry.at = *at;
    // Counts the input kinds present, so that none and several are refused by one test below:
    // "tap" together with "key" gives 2. Until then a later kind may overwrite what an earlier one
    // stored, which does no harm as such an entry is not added.
    int kinds = 0;
    for (auto [name, kind] :
         {std::pair{"tap", ScriptEntry::Kind::Tap}, std::pair{"down", ScriptEntry::Kind::Down},
          std::pair{"move", ScriptEntry::Kind::Move}, std::pair{"up", ScriptEntry::Kind::Up}}) {
      if (!e.contains(name)) continue;
      ++kinds;
      const auto& p = e[name];
      if (!p.is_array() || p.size() != 2 || !ScriptNumber(p[0]) || !ScriptNumber(p[1]))
        return fail(fmt::format("\"{}\" must be [x, y] in pixels of the 1080 x 1920 canvas", name));
      entry.kind = kind;
      entry.position = {*ScriptNumber(p[0]), *ScriptNumber(p[1])};
    }
    if (e.contains("key")) {
      ++kinds;
      if (!e["key"].is_string() || !Platform::Engine::IsKeyName(e["key"].get<std::string>()))
        return fail("\"key\" must name a key, such as \"Escape\"");
      entry.kind = ScriptEntry::Kind::Key;
      entry.key = e["key"].get<std::string>();
    }
    if (e.contains("text")) {
      ++kinds;
      if (!e["text"].is_string()) return fail("\"text\" must be the text to type, such as \"coins 500\"");
      entry.kind = ScriptEntry::Kind::Text;
      entry.text = e["text"].get<std::string>();
    }
    if (kinds != 1)
      return fail("expected exactly one of \"tap\", \"down\", \"move\", \"up\", \"key\" or \"text\"");
    // Catches a stray name beside a valid kind. An entry whose only kind is misspelt, such as
    // "tpa", has a count of 0 and has already failed above.
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "at" && it.key() != "tap" && it.key() != "down" && it.key() != "move" &&
          it.key() != "up" && it.key() != "key" && it.key() != "text")
        return fail(fmt::format("unknown field \"{}\"", it.key()));
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace Tessel
