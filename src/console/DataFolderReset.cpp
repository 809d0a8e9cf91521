#include "console/DataFolderReset.h"

#include <cstdlib>
#include <system_error>

#include "platform/fs/DataFolderLock.h"

namespace Tessel::Console {

namespace fs = std::filesystem;

namespace {

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace

ClearResult ClearDataFolder(const fs::path& folder) {
  ClearResult result;
  std::error_code error;
  const fs::path absolute = fs::absolute(folder, error);
  const char* home = std::getenv("HOME");
  if (error || absolute == absolute.root_path() || (home && *home && SameFolder(absolute, home))) {
    result.errors.push_back("refusing to empty " + folder.string());
    return result;
  }
  if (!fs::is_directory(fs::symlink_status(folder, error))) {
    result.errors.push_back(folder.string() + " is not a folder");
    return result;
  }
  std::vector<fs::path> entries;
  // The lock file stays: deleted, it would let a second game lock a new one of the same name.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename() != Platform::DataFolderLock::kFileName) entries.push_back(it->path());
  if (error) result.errors.push_back(folder.string() + ": " + error.message());
  for (const fs::path& entry : entries) {
    std::error_code removeError;
    // remove_all takes a link away as a link, and does not follow links below a folder either.
    fs::remove_all(entry, removeError);
    if (removeError)
      result.errors.push_back(entry.filename().string() + ": " + removeError.message());
    else
      ++result.removed;
  }
  return result;
}

}  // namespace Tessel::Console
