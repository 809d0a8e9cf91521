#pragma once

#include <filesystem>

namespace Platform {

// The shipped assets folder (holding config/): $TESSEL_ASSETS_DIR, else "assets" beside the binary or
// its parent folder, else the installed one relative to the binary, else ./assets, else the source
// tree's. Asset paths are relative to it.
std::filesystem::path AssetsFolder();

}  // namespace Platform
