#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Saves that must reach the disk together (a payment and what it buys) are first written, all of
// them, as one journal file beside them, atomically; then each file is written; then the journal
// goes. A crash at any instant leaves the journal whole or absent, so the next start finishes it
// or finds the files as they were.
namespace Platform::Journal {

inline constexpr const char* kFileName = "tessel.journal";

struct Entry {
  std::filesystem::path relative;  // below the journal's folder
  std::string bytes;
  bool remove = false;
};

std::string Encode(const std::vector<Entry>& entries);
// The entries, or nullopt (with the reason in `error`) for bytes that are not a whole journal or
// name a file outside its folder.
std::optional<std::vector<Entry>> Decode(std::string_view bytes, std::string& error);

// Writes the journal into `folder`, then each entry, then removes it; false when the journal itself
// could not be written (nothing was changed then).
bool Commit(const std::filesystem::path& folder, const std::vector<Entry>& entries);

// Finishes the journal a crash left in `folder`, if any; one that cannot be used is set aside with a
// warning. Returns how many files it wrote or removed.
int Recover(const std::filesystem::path& folder);

}  // namespace Platform::Journal
