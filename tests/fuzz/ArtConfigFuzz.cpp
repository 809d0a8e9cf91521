#include <string>

#include "Fuzz.h"
#include "platform/art/ArtConfig.h"

struct NeverThrown {};

// The tile themes and the interface art share one target; each reader sees every input.
TESSEL_FUZZ_TARGET(NeverThrown, {
  const std::string input(text);
  try {
    (void)Platform::Art::ParseTileArtParams(input, "tile_themes.json");
  } catch (const Platform::Art::ArtConfigError&) {
  }
  try {
    (void)Platform::Art::ParseUiArtParams(input, "ui_art.json");
  } catch (const Platform::Art::ArtConfigError&) {
  }
})
