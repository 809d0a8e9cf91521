#pragma once

#include <filesystem>
#include <vector>

// The browser build's data folder: the page mounts the browser's storage (IndexedDB) there and fills
// it before the game starts; what the game writes stays in memory until it is stored back.
namespace Platform::Web {

inline constexpr const char* kDataFolder = "/data";

// Writes these files of the data folder (with the folders above them) to the browser's storage in
// one transaction, all or none; a path that no longer exists is taken out of it. Returns at once;
// the transaction ends a few milliseconds later. The page copies the whole folder when it is hidden.
void StoreFiles(const std::vector<std::filesystem::path>& paths);

}  // namespace Platform::Web
