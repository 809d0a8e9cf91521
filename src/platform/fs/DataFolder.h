#pragma once

#include <filesystem>

namespace Platform {

// The persistent data folder: the platform default unless --data-dir set another one.
class DataFolder {
 public:
  // Used by --data-dir and by tests; creates the folder if it is missing.
  static void Set(const std::filesystem::path& path);
  // The folder in use; resolves the platform default on first use when nothing was set.
  static const std::filesystem::path& Get();
  // Forgets the folder, so the next Get() resolves the default again.
  static void Reset();
};

// SDL_GetPrefPath("Tessel", "Tessel"); falls back to "./TesselData" when SDL cannot say.
std::filesystem::path DefaultDataFolder();

}  // namespace Platform
