#include "persistence/FileStore.h"

#include <system_error>

#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Tessel {

bool FolderFileStore::Exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(_folder / name, error);
}

std::optional<std::string> FolderFileStore::Read(const std::string& name) const {
  return Platform::ReadFileBounded(_folder / name, Platform::kDefaultReadLimit, false);
}

void FolderFileStore::Write(const std::string& name, std::string text) {
  _writer.Write(_folder / name, std::move(text));
}

void FolderFileStore::Delete(const std::string& name) { _writer.Delete(_folder / name); }

void FolderFileStore::SetAside(const std::string& name, std::string_view reason) {
  const auto path = _folder / name;
  std::string error;
  const auto bad = Platform::MoveAside(path, ".bad", error);
  if (!bad) {
    Platform::Log::Warning("Saved match {} is unusable ({}); it could not be kept as {}.bad: {}",
                           path.string(), reason, path.string(), error);
    Platform::DeleteFile(path);
    return;
  }
  Platform::Log::Warning("Saved match {} is unusable ({}); kept as {}, a new match starts", path.string(),
                         reason, bad->string());
}

}  // namespace Tessel
