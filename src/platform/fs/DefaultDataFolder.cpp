#include <SDL.h>

#include <string>

#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"
#endif

namespace Platform {

std::filesystem::path DefaultDataFolder() {
#ifdef __EMSCRIPTEN__
  return Web::kDataFolder;
#endif
  // SDL_GetPrefPath needs no initialised subsystem and creates the folder.
  char* raw = SDL_GetPrefPath("Tessel", "Tessel");
  if (raw == nullptr) {
    Log::Warning("No platform data folder ({}); using ./TesselData", SDL_GetError());
    return std::filesystem::current_path() / "TesselData";
  }
  std::string folder(raw);
  SDL_free(raw);
  // SDL ends the path with a separator; joining and comparing want it without.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace Platform
