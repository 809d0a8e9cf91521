/*
 * Reads a JSON array of scripted moves into SimAction values in array order. Each entry is checked
 * in full before it is stored, and the first bad field ends the whole read through
 * ConfigReader::Fail, so a caller gets a complete list or none. The entry's index and key go into
 * the message, which makes the faulty entry easy to find.
 */
#include "rules/SimActions.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/json/ConfigReader.h"

namespace Tessel {
namespace {

using Json = Platform::Json::Value;
using Platform::Json::ConfigReader;
using Platform::Json::Found;

// A missing key and a value that is no whole number from min to max both end in Fail. Fail must
// not return, since the lines after it dereference the iterator and the optional.
int IntIn(const ConfigReader& in, const Json& object, const char* key, int min, int max,
          const std::string& where, std::string_view expected) {
  const std::string field = fmt::format("{}: \"{}\"", where, key);
  const auto it = object.find(key);
  if (it == object.end()) in.Fail(field, expected, "but it is missing");
  const auto value = Platform::Json::WholeNumber(*it, min, max);
  if (!value) in.Fail(field, expected, Found(*it));
  return *value;
}

}  // namespace

std::vector<SimAction> ReadSimActions(const std::string& file) {
  const ConfigReader in(file);
  const Json root = in.ParseFile();
  if (!root.is_array()) in.Fail("", "a JSON array of actions", Found(root));
  constexpr std::array<std::pair<SimAction::Kind, std::string_view>, 6> kinds{{
      {SimAction::Kind::Tap, "tap"},
      {SimAction::Kind::Rocket, "rocket"},
      {SimAction::Kind::Bomb, "bomb"},
      {SimAction::Kind::Shuffle, "shuffle"},
      {SimAction::Kind::ChangeColor, "changeColor"},
      {SimAction::Kind::Continue, "continue"},
  }};
  std::vector<SimAction> actions;
  for (std::size_t i = 0; i < root.size(); ++i) {
    const Json& entry = root[i];
    const std::string where = fmt::format("entry {}", i);
    if (!entry.is_object()) in.Fail(where, "an object with a \"type\"", Found(entry));
    const auto type = entry.find("type");
    const std::string typeField = where + ": \"type\"";
    const std::string typesText = Platform::Json::Choices(kinds);
    if (type == entry.end()) in.Fail(typeField, typesText, "but it is missing");
    // get_ref is reached only for a string, so a number or an object gives an empty kind and is
    // reported below like an unknown word.
    const auto kind = type->is_string() ? Platform::Json::ValueOf(type->get_ref<const std::string&>(), kinds)
                                        : std::nullopt;
    if (!kind) in.Fail(typeField, typesText, Found(*type));

    SimAction action;
    action.kind = *kind;
    // Continue names no cell, so col and row are not asked for and pos stays at 0, 0.
    if (action.kind != SimAction::Kind::Continue) {
      // A tap at (-1, -1) is the deselecting tap of a powerup button.
      const bool tap = action.kind == SimAction::Kind::Tap;
      const int low = tap ? -1 : 0;
      const char* colText = tap ? "a column from 0 to 9 (or -1 with row -1)" : "a column from 0 to 9";
      const char* rowText = tap ? "a row from 0 to 9 (or -1 with col -1)" : "a row from 0 to 9";
      action.pos.col = IntIn(in, entry, "col", low, 9, where, colText);
      action.pos.row = IntIn(in, entry, "row", low, 9, where, rowText);
      // The range checks let either half of a tap be -1 on its own; this refuses the mixed pair.
      // The negative half is the one named: col -1 with row 4 fails on "col", col 3 with row -1 on
      // "row".
      if ((action.pos.col < 0) != (action.pos.row < 0)) {
        const bool col = action.pos.col < 0;
        in.Fail(fmt::format("{}: \"{}\"", where, col ? "col" : "row"), col ? colText : rowText, "found -1");
      }
    }
    // The other kinds leave newTypeId at 0 even if the entry holds one.
    if (action.kind == SimAction::Kind::ChangeColor)
      action.newTypeId = IntIn(in, entry, "newTypeId", 0, 4, where, "a colour from 0 to 4");
    actions.push_back(action);
  }
  return actions;
}

}  // namespace Tessel
