#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Console {

struct ClearResult {
  int removed = 0;  // entries directly in the folder
  std::vector<std::string> errors;
};

// Deletes everything inside the data folder but the lock file, never the folder itself: a link inside
// is removed as a link and never followed. A folder that is the file system's root or the home folder is
// refused, as a mistyped --data-dir would otherwise wipe it.
ClearResult ClearDataFolder(const std::filesystem::path& folder);

}  // namespace Tessel::Console
