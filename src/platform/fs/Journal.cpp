#include "platform/fs/Journal.h"

#include <cstdint>
#include <system_error>

#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform::Journal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "TESSEL-JOURNAL 1\n";
// Bounded like every file the game reads; a journal holds a few records.
constexpr std::uintmax_t kMaxBytes = 64u * 1024u * 1024u;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

void PutNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : _bytes(bytes) {}
  bool Number(std::uint64_t& value) {
    if (_bytes.size() - _at < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(_bytes[_at + i])) << (8 * i);
    _at += 8;
    return true;
  }
  bool Text(std::uint64_t size, std::string& out) {
    if (size > _bytes.size() - _at) return false;
    out.assign(_bytes.substr(_at, size));
    _at += size;
    return true;
  }
  std::size_t At() const { return _at; }
  void Skip(std::size_t n) { _at += n; }

 private:
  std::string_view _bytes;
  std::size_t _at = 0;
};

// Only plain names below the folder: a journal from the disk must not reach outside it.
bool InsideFolder(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
  for (const auto& part : relative)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

}  // namespace

std::string Encode(const std::vector<Entry>& entries) {
  std::string out(kMagic);
  PutNumber(out, entries.size());
  for (const Entry& entry : entries) {
    const std::string name = entry.relative.generic_string();
    out.push_back(entry.remove ? '\1' : '\0');
    PutNumber(out, name.size());
    out += name;
    PutNumber(out, entry.bytes.size());
    out += entry.bytes;
  }
  PutNumber(out, Fnv1a(out));
  return out;
}

std::optional<std::vector<Entry>> Decode(std::string_view bytes, std::string& error) {
  if (bytes.size() < kMagic.size() + 16 || bytes.substr(0, kMagic.size()) != kMagic) {
    error = "not a journal";
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader tail(bytes.substr(bytes.size() - 8));
  std::uint64_t sum = 0;
  if (!tail.Number(sum) || sum != Fnv1a(body)) {
    error = "its checksum does not match";
    return std::nullopt;
  }
  Reader in(body);
  in.Skip(kMagic.size());
  std::uint64_t count = 0;
  // Each entry takes at least 17 bytes, which bounds the count before anything is allocated.
  if (!in.Number(count) || count > (body.size() - in.At()) / 17) {
    error = "its entry count is wrong";
    return std::nullopt;
  }
  std::vector<Entry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    Entry entry;
    std::string flag, name;
    std::uint64_t nameSize = 0, size = 0;
    if (!in.Text(1, flag) || (flag[0] != '\0' && flag[0] != '\1') || !in.Number(nameSize) ||
        !in.Text(nameSize, name) || !in.Number(size) || !in.Text(size, entry.bytes)) {
      error = "an entry is cut short";
      return std::nullopt;
    }
    entry.remove = flag[0] == '\1';
    entry.relative = fs::path(name);
    if (!InsideFolder(entry.relative)) {
      error = "an entry names a file outside its folder";
      return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  if (in.At() != body.size()) {
    error = "it has bytes after its last entry";
    return std::nullopt;
  }
  return entries;
}

bool Commit(const fs::path& folder, const std::vector<Entry>& entries) {
  const fs::path journal = folder / kFileName;
  (void)CreateFolders(folder);
  if (!AtomicWrite(journal, Encode(entries), true)) return false;
  for (const Entry& entry : entries) (void)SetFile(folder / entry.relative, entry.bytes, entry.remove);
  // Gone for good before any later save: a journal left behind would put older files back.
  (void)DeleteFile(journal);
  SyncFolder(folder);
  return true;
}

int Recover(const fs::path& folder) {
  const fs::path journal = folder / kFileName;
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(journal, missing))) return 0;
  const auto read = ReadFileWithin(journal, kMaxBytes);
  std::string error = read.description;
  std::optional<std::vector<Entry>> entries;
  if (read.bytes) entries = Decode(*read.bytes, error);
  if (!entries) {
    std::string aside;
    const auto bad = MoveAside(journal, ".bad", aside);
    Log::Warning("Journal {} is not used ({}); {}", journal.string(), error,
                 bad ? "kept as " + bad->string() : "it could not be kept aside: " + aside);
    if (!bad) (void)DeleteFile(journal);
    return 0;
  }
  int done = 0;
  for (const Entry& entry : *entries)
    done += SetFile(folder / entry.relative, entry.bytes, entry.remove) ? 1 : 0;
  (void)DeleteFile(journal);
  SyncFolder(folder);
  Log::Info("Finished {} saves that the last run left in its journal", done);
  return done;
}

}  // namespace Platform::Journal
