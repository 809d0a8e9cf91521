#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "Fuzz.h"
#include "platform/art/ArtCache.h"
#include "platform/art/UiArt.h"
#include "platform/engine/LabelCache.h"
#include "ui/HudShapes.h"

namespace {

namespace Art = Platform::Art;

struct NeverThrown {};

// The file the loader reads, one per process; removed after each input.
const std::filesystem::path& File() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tessel-fuzz-art-" + std::to_string(getpid()) + ".bin");
  return file;
}

// As the game expects: the interface art at its default sizes, one tile theme, and the kept shapes and
// labels checked by their own code.
const Art::ArtCache::Expected& Expected() {
  static const Art::ArtCache::Expected expected = [] {
    Art::ArtCache::Expected e;
    for (auto& [name, size] : Art::UiImageSizes(Art::UiArtParams{})) e.drawn.emplace(name, size);
    for (const char* name : {"cats/red/0", "cats/red/selected"})
      e.drawn.emplace(name, Art::ImageSize{50, 50});
    e.kept.emplace(Art::ArtKind::Shape, Tessel::HudShapes::Fits);
    e.kept.emplace(Art::ArtKind::LabelPiece, Platform::Engine::LabelCache::Fits);
    return e;
  }();
  return expected;
}

// The key the input was stored under (after the magic and the format version, its length and text),
// so that mutations get past the key to the images.
std::string KeyOf(std::string_view bytes) {
  if (bytes.size() < 16) return {};
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[12 + i])) << (8 * i);
  return std::string(bytes.substr(16, length));
}

}  // namespace

// A cache file is outside input: whatever it holds is read as images the game expects, or refused; what
// is read seeds the shapes and labels, and is stored and read back the same.
TESSEL_FUZZ_TARGET(NeverThrown, {
  {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const std::string key = KeyOf(text);
  const auto images = Art::ArtCache::Load(File(), key, Expected());
  if (images) {
    Tessel::HudShapes::Seed(*images);
    Platform::Engine::LabelCache::Seed(*images);
    Tessel::HudShapes::ClearCache();
    Platform::Engine::LabelCache::Clear();
    if (!Art::ArtCache::Store(File(), key, *images)) __builtin_trap();
    const auto again = Art::ArtCache::Load(File(), key, Expected());
    if (!again || again->size() != images->size()) __builtin_trap();
    for (std::size_t i = 0; i < images->size(); ++i)
      if ((*again)[i].name != (*images)[i].name || (*again)[i].kind != (*images)[i].kind ||
          (*again)[i].numbers.size() != (*images)[i].numbers.size() ||
          // Bit for bit; an empty list has no storage to compare.
          (!(*images)[i].numbers.empty() &&
           std::memcmp((*again)[i].numbers.data(), (*images)[i].numbers.data(),
                       (*images)[i].numbers.size() * sizeof(float)) != 0) ||
          (*again)[i].pixels->rgba != (*images)[i].pixels->rgba)
        __builtin_trap();
  }
  std::filesystem::remove(File());
})
