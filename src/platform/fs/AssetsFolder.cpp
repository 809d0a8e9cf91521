/*
 * Looks for the assets folder in an ordered list of places and takes the first that contains a
 * config directory.
 */
#include "platform/fs/AssetsFolder.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace Platform {

std::filesystem::path AssetsFolder() {
  namespace fs = std::filesystem;
  // The override is returned without that check; an empty value counts as unset.
  if (const char* dir = std::getenv("TESSEL_ASSETS_DIR"); dir && *dir) return dir;
  std::vector<fs::path> candidates;
  std::error_code error;
  // If the link cannot be read, the binary's candidates are skipped.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    candidates.push_back(exe.parent_path() / "assets");
    candidates.push_back(exe.parent_path().parent_path() / "assets");
    candidates.push_back((exe.parent_path() / TESSEL_INSTALLED_ASSETS).lexically_normal());
  }
  candidates.push_back("assets");
  for (const auto& folder : candidates) {
    if (fs::is_directory(folder / "config", error)) return folder;
  }
  return fs::path(TESSEL_SOURCE_DIR) / "assets";
}

}  // namespace Platform
