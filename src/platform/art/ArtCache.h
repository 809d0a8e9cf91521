#pragma once

// Drawn art kept in the data folder, so that a launch after the first reads the pictures instead of
// drawing them again. One file holds a set of pictures, each with its kind, name, size and numbers,
// under a key that names everything they were drawn from; a file with another key, or one that is
// damaged in any way, is ignored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art/TileArt.h"

namespace Platform::Art::ArtCache {

// The longest picture name a file may hold: far more than any label's text.
inline constexpr std::size_t kMaxNameBytes = 64 << 10;
// The most numbers a picture may carry.
inline constexpr std::size_t kMaxNumbers = 16;

// Off in a browser page, whose data folder is copied to the browser's storage after every write.
bool Enabled();

// Where the cache lives in a data folder.
std::filesystem::path FileIn(const std::filesystem::path& dataFolder);

// Part of every key: a digest, made at build time, of the code that draws cached pictures (tiles,
// interface art, shapes, captions, labels), the shipped art configuration and the default fonts. A
// build whose drawing did not change reads the pictures of the one before.
std::string_view DrawingInputs();

// A short, stable digest of bytes (a configuration file's text), for keys.
std::string Digest(std::string_view bytes);

// What the art configuration can make. The file is outside input whose checksum anyone can write, so
// an image it could not have made (an unknown name, another size, a picture twice) makes the file
// damaged.
struct Expected {
  // Every image drawn from the configuration, by name, with its size.
  std::map<std::string, ImageSize, std::less<>> drawn;
  // Whether a picture of this name, numbers and size is one its code could have kept.
  using Fits = std::function<bool(std::string_view name, std::span<const float> numbers, ImageSize size)>;
  // Pictures kept as the scenes are built, by kind.
  std::map<ArtKind, Fits> kept;
};

// The images stored under exactly this key, in the order they were stored; nullopt, with an info line
// saying why, when the cache is off, the file is missing, has another key or format (an older
// game's), is short or damaged, or holds an image that is not expected.
std::optional<std::vector<ArtImage>> Load(const std::filesystem::path& file, std::string_view key,
                                          const Expected& expected);

// Replaces the file (temporary, fsync, rename) with these images under the key; false when the cache
// is off, an image cannot be stored (empty, a name or numbers beyond the bounds) or the file cannot be
// written (with a warning). Only reads the pixels, so any thread may.
bool Store(const std::filesystem::path& file, std::string_view key, const std::vector<ArtImage>& images);

}  // namespace Platform::Art::ArtCache
