#pragma once

#include <filesystem>

namespace Tessel {

// `tessel assets --out DIR`: every generated image as PNG (theme/colour/variant, ui/name), a contact
// sheet of every tile, the app's icons (icons/), and every sound as WAV with a waveform picture
// beside it. 0 when all was written.
int RunAssetsCommand(const std::filesystem::path& outDir);

}  // namespace Tessel
