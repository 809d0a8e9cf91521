#pragma once

// Drawn art kept in the data folder, so that a launch after the first reads the pictures instead of
// drawing them again. One file holds a set of named images under a key that names everything they
// were drawn from; a file with another key, or one that is damaged in any way, is ignored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art/TileArt.h"

namespace Platform::Art::ArtCache {

// Part of every key: bump it whenever code that draws cached pictures changes (tiles, interface
// art, combo captions, the background's resample, the interface shapes), so that no launch shows
// pictures of the old code.
inline constexpr int kDrawingVersion = 2;

// The longest image name a file may hold.
inline constexpr std::size_t kMaxNameBytes = 256;

// Off in a browser page, whose data folder is copied to the browser's storage after every write.
bool Enabled();

// Where the cache lives in a data folder.
std::filesystem::path FileIn(const std::filesystem::path& dataFolder);

// The running program's size and time of writing, for keys: a rebuilt game never reads pictures that
// an older build drew, whether or not kDrawingVersion was bumped. Empty where it cannot be told.
std::string ProgramStamp();

// A short, stable digest of bytes (a configuration file's text), for keys.
std::string Digest(std::string_view bytes);

// What the art configuration can make. The file is outside input whose checksum anyone can write, so
// an image it could not have made (an unknown name, another size, a name twice) makes the file damaged.
struct Expected {
  // Every image drawn from the configuration, by name, with its size.
  std::map<std::string, ImageSize, std::less<>> drawn;
  // Whether a picture of this name and size is one its code could have kept.
  using Fits = std::function<bool(std::string_view name, ImageSize size)>;
  // Pictures kept as the scenes are built, by the start of their names.
  std::vector<std::pair<std::string, Fits>> kept;
};

// The images stored under exactly this key, in the order they were stored; nullopt, with an info line
// saying why, when the cache is off, the file is missing, has another key, is short or damaged, or
// holds an image that is not expected.
std::optional<std::vector<ArtImage>> Load(const std::filesystem::path& file, std::string_view key,
                                          const Expected& expected);

// Replaces the file (temporary, fsync, rename) with these images under the key; false when the cache
// is off or the file cannot be written (with a warning). Only reads the pixels, so any thread may.
bool Store(const std::filesystem::path& file, std::string_view key, const std::vector<ArtImage>& images);

}  // namespace Platform::Art::ArtCache
