/*
 * Saves an image through the engine's PNG writer into a temporary sibling file, then renames that
 * over the target, and removes the temporary when either step fails.
 */
#include "platform/art/Png.h"

#include <system_error>

#include "platform/engine/Components.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform::Art {

bool SavePng(const PixelImage& image, const std::filesystem::path& file) {
  if (image.Empty()) {
    Log::Warning("Can not write an empty image to {}", file.string());
    return false;
  }
  if (file.has_parent_path()) CreateFolders(file.parent_path());
  // Written beside the target and renamed, so a reader never sees half a file.
  std::filesystem::path temp = file;
  temp += ".tmp";
  std::error_code ec;
  if (!Engine::SavePng(image, temp.string())) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // Log before the cleanup below, because the remove call overwrites ec and the rename's reason
    // would be lost.
    Log::Warning("Can not write {}: {}", file.string(), ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace Platform::Art
