#include "console/DataFolderReset.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "persistence/DataSystem.h"
#include "platform/crash/CrashReporter.h"
#include "platform/fs/DataFolderLock.h"
#include "platform/fs/Journal.h"
#include "platform/prefs/PreferenceStore.h"
#include "rules/DailyBoard.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"

namespace Tessel::Console {

namespace fs = std::filesystem;

namespace {

// Files the game writes directly in the data folder.
constexpr std::array<std::string_view, 6> kOwnFiles{SaveGameFormat::kFileName,
                                                    ReplayFormat::kFileName,
                                                    DailyBoard::kFileName,
                                                    DailyBoard::kReplayFileName,
                                                    Platform::SqlitePreferenceStore::kFileName,
                                                    Platform::Journal::kFileName};
// Folders it makes there: the records' shared and profile folders, the log, the analytics queue, the
// stored remote values, crash reports, the art cache and the console's screenshots.
constexpr std::array<std::string_view, 8> kOwnFolders{DataSystem::kSharedFolderName,
                                                      DataSystem::kDefaultProfileId,
                                                      "logs",
                                                      "Analytics",
                                                      "RemoteConfig",
                                                      Platform::CrashReporter::kFolderName,
                                                      "Cache",
                                                      "screenshots"};

// The folder as the file system resolves it: "/." and "a/.." and links are seen for what they are.
fs::path Resolved(const fs::path& path, std::error_code& error) {
  const fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  return fs::weakly_canonical(absolute, error);
}

// `inner` is `outer` or lies inside it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  const fs::path relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

bool HoldsOwnEntry(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsOwnEntry(name) || name == Platform::DataFolderLock::kFileName) return true;
  }
  return false;
}

}  // namespace

bool IsOwnEntry(const std::string& name) {
  for (std::string_view folder : kOwnFolders)
    if (name == folder) return true;
  for (std::string_view file : kOwnFiles) {
    const std::string own(file);
    // SQLite's "-wal" and "-shm", copies set aside as ".bad" or ".corrupt-…", and write temporaries.
    if (name == own || name.starts_with(own + "-") || name.starts_with(own + ".") ||
        name.starts_with("." + own + ".tmp."))
      return true;
  }
  return false;
}

std::optional<std::string> ResetRefusal(const fs::path& folder) {
  const std::string named = folder.string();
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return named + " is not a folder";
  const fs::path resolved = Resolved(folder, error);
  if (error || resolved.empty()) return "can not tell where " + named + " is";
  if (resolved == resolved.root_path()) return "refusing to empty " + named + ": it is the root folder";
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::error_code homeError;
    const fs::path resolvedHome = Resolved(home, homeError);
    if (!homeError && IsWithin(resolvedHome, resolved))
      return "refusing to empty " + named + ": it is the home folder or holds it";
  }
  if (!HoldsOwnEntry(folder))
    return "refusing to empty " + named + ": it does not look like a Tessel data folder";
  return std::nullopt;
}

ClearResult ClearDataFolder(const fs::path& folder) {
  ClearResult result;
  if (auto refusal = ResetRefusal(folder)) {
    result.errors.push_back(std::move(*refusal));
    return result;
  }
  std::error_code error;
  std::vector<fs::path> entries;
  // The lock file stays: deleted, it would let a second game lock a new one of the same name.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (IsOwnEntry(it->path().filename().string())) entries.push_back(it->path());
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
