#pragma once

// The game's icon for home screens and app lists, drawn from the tile and interface parameters.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/art/ArtConfig.h"
#include "platform/math/PixelImage.h"

namespace Platform::Art {

// A square icon `pixels` wide: four tiles of the first theme on the game's sky. It is opaque to the
// edge and keeps everything that matters inside the middle circle 80% across, so that a launcher
// may cut it to any shape ("maskable").
PixelImage AppIcon(const TileArtParams& tiles, const UiArtParams& ui, int pixels);

struct AppIconFile {
  std::string name;  // path below the output folder
  int pixels;
};

// The icon files a web page and its manifest name: 192 and 512 for the manifest, 180 for phones
// that read the page's own link.
const std::vector<AppIconFile>& AppIconFiles();

// Writes every one of AppIconFiles() below `dir`; returns the number that could not be written.
int ExportAppIcons(const TileArtParams& tiles, const UiArtParams& ui, const std::filesystem::path& dir);

}  // namespace Platform::Art
