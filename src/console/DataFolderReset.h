#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Console {

struct ClearResult {
  int removed = 0;  // entries directly in the folder
  std::vector<std::string> errors;
};

// Whether a reset may empty `folder`, judged by where it really is: the reason it may not (the file
// system's root, the home folder or a folder above it, something that is not a folder of its own, a
// folder holding nothing the game makes), or none.
std::optional<std::string> ResetRefusal(const std::filesystem::path& folder);

// Whether `name`, directly in the data folder, is one the game makes there: its files (with their
// companions, set-aside copies and temporaries) and folders, but not the lock file.
bool IsOwnEntry(const std::string& name);

// Deletes what the game made in the data folder and nothing else: the lock file, whatever a player
// put beside the game's files and the folder itself stay, and a link is removed as a link, never
// followed. A folder that ResetRefusal names a reason for is left untouched.
ClearResult ClearDataFolder(const std::filesystem::path& folder);

}  // namespace Tessel::Console
