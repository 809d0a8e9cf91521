#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rules/MainGameData.h"

namespace Tessel {

// How values whose runtime type differs from their declared type are named in JSON. No saved member
// of a match needs a name, so the saved match never holds one; the settings travel with the save and
// load requests so that one shared object governs both.
enum class TypeNameHandling { None, Auto };
enum class TypeNameAssemblyFormat { Simple, Full };

struct SerializerSettings {
  TypeNameHandling typeNameHandling = TypeNameHandling::Auto;
  TypeNameAssemblyFormat typeNameAssemblyFormat = TypeNameAssemblyFormat::Simple;
};

using SerializerSettingsPtr = std::shared_ptr<const SerializerSettings>;

// A saved match that cannot be used; the message says where and why.
class SaveGameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace SaveGameFormat {

// The saved match's file in the data folder.
inline constexpr const char* kFileName = "SaveGame.data";

// The largest stage, and score, turn or save count, a match may start from: far above any real
// match, and far enough below the top of int that play can go on adding to them.
inline constexpr int kMaxStage = 1'000'000;
inline constexpr int kMaxCount = 1'000'000'000;

// Compact JSON, keys in field order; null for an empty cell.
std::string Serialize(const MainGameData& data, const SerializerSettings& settings = {});
void AppendTile(std::string& out, const Tile& tile);

// Accepts the keys in any order, but every key must be there and the board must hold: 10 x 10
// cells, colours 0 to 4, ids 0 to 99 each at most once, every pos equal to its cell, a sprite
// variant 0 to 4 for each colour 0 to 4, the state Playing or Ended (a lost match
// whose continue is still open) and a stage not below 0. Throws SaveGameError.
std::shared_ptr<MainGameData> Deserialize(std::string_view text, const SerializerSettings& settings = {});

// Rows 9 down to 0, one line each: per column the colour or "_", each followed by a space.
std::string BoardText(const MainGameData& data);

}  // namespace SaveGameFormat

}  // namespace Tessel
