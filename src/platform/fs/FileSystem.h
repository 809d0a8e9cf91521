#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Record files and caches larger than this are refused unread.
inline constexpr std::uintmax_t kDefaultReadLimit = 8u * 1024u * 1024u;

// Creates the folder and its parents; true if it exists afterwards. Not through a link out of the
// data folder.
bool CreateFolders(const std::filesystem::path& folder);
// Names of the regular files directly in the folder (not their paths), sorted; empty if none.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);
// Anything at the path: file or folder.
bool FileExists(const std::filesystem::path& path);
bool IsRegularFile(const std::filesystem::path& path);
bool IsFolder(const std::filesystem::path& path);

enum class ReadFailure { Missing, NotAFile, TooLarge, Unreadable };

struct FileRead {
  std::optional<std::string> bytes;
  // Without bytes: why not, as a kind and as a warning naming the file.
  ReadFailure failure = ReadFailure::Missing;
  std::string description;
};

// The whole file if it is a regular file of at most maxBytes, else why not; a pipe or a device in
// its place is refused without waiting on it. Logs nothing: for readers that word the failure
// themselves.
FileRead ReadFileWithin(const std::filesystem::path& path, std::uintmax_t maxBytes);

// The whole file, or nullopt (with a warning naming the file) if it is missing, unreadable or larger
// than maxBytes. A missing file is not warned about when quietIfMissing is set.
std::optional<std::string> ReadFileBounded(const std::filesystem::path& path,
                                           std::uintmax_t maxBytes = kDefaultReadLimit,
                                           bool quietIfMissing = true);

// Appends the bytes to the file, making it if missing. Only a regular file is written: never a pipe,
// a device or a symbolic link, and never through a link out of the data folder; the open does not
// wait. False with the reason in `why` (logs nothing: the caller warns once for its file).
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes, std::string& why);

// The size of the regular file at the path, not following a link; nullopt for anything else.
std::optional<std::uintmax_t> RegularFileSize(const std::filesystem::path& path);

// True when the path lies in the data folder but its folder, through a symbolic link, is somewhere
// else: the game writes, makes and removes nothing there.
bool LeavesDataFolder(const std::filesystem::path& path);

// Makes the folder's last renames and removals durable; a folder that cannot be opened or synced is
// not fatal.
void SyncFolder(const std::filesystem::path& folder);

// Removes a file; true if it is gone afterwards (also when it never existed). Not through a link out
// of the data folder.
bool DeleteFile(const std::filesystem::path& path);

// Writes a temporary file beside the target, flushes (and fsyncs), then renames it over the target.
// The old file stays whole if anything fails; a failure returns false and logs a warning naming the
// file (once, until a write of that file succeeds again). The parent folder must exist.
bool AtomicWrite(const std::filesystem::path& path, std::string_view bytes, bool fsync = true);
// As AtomicWrite, the file being the parts one after another; for large files held in pieces.
bool AtomicWriteParts(const std::filesystem::path& path, std::span<const std::string_view> parts,
                      bool fsync = true);

// Puts the file in its new state: written through AtomicWrite, making its folder first (a folder that
// cannot be made fails the write, which warns once per file however often it fails), or removed.
bool SetFile(const std::filesystem::path& path, std::string_view bytes, bool remove, bool fsync = true);

// Writes the bytes straight to the path, without a temporary (so devices and pipes work too); a
// failure at any step, closing included, logs a warning naming the file and returns false.
bool WriteWhole(const std::filesystem::path& path, std::string_view bytes);

// Renames the file to "<name><suffix>" (replacing any file of that name), keeping it for diagnosis;
// the new path, or nullopt with the reason in `error`.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix,
                                               std::string& error);

// Removes the temporaries AtomicWrite leaves when the process dies before its rename: those in the
// folder or below it whose writer is no longer running. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace Platform
