#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

#include <fmt/chrono.h>

#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform {

namespace fs = std::filesystem;

// ---- in memory

std::int64_t InMemoryPreferenceStore::GetInt(const std::string& key, std::int64_t defaultValue) const {
  std::lock_guard lock(_mutex);
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  const auto* value = std::get_if<std::int64_t>(&it->second);
  return value ? *value : defaultValue;
}

void InMemoryPreferenceStore::SetInt(const std::string& key, std::int64_t value) {
  std::lock_guard lock(_mutex);
  _values[key] = value;
}

std::string InMemoryPreferenceStore::GetString(const std::string& key,
                                               const std::string& defaultValue) const {
  std::lock_guard lock(_mutex);
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  const auto* value = std::get_if<std::string>(&it->second);
  return value ? *value : defaultValue;
}

void InMemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(_mutex);
  _values[key] = value;
}

bool InMemoryPreferenceStore::HasKey(const std::string& key) const {
  std::lock_guard lock(_mutex);
  return _values.contains(key);
}

void InMemoryPreferenceStore::DeleteKey(const std::string& key) {
  std::lock_guard lock(_mutex);
  _values.erase(key);
}

void InMemoryPreferenceStore::DeleteAll() {
  std::lock_guard lock(_mutex);
  _values.clear();
}

// ---- SQLite

namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : _db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) _stmt = nullptr;
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return _stmt != nullptr; }
  sqlite3_stmt* get() const { return _stmt; }
  void Bind(int index, const std::string& text) {
    sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
  int Step() { return _stmt ? sqlite3_step(_stmt) : sqlite3_errcode(_db); }

 private:
  sqlite3* _db;
  sqlite3_stmt* _stmt = nullptr;
};

constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// Opens and checks the database; null with the reason on any failure.
sqlite3* OpenChecked(const fs::path& file, std::string& reason) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      reason = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
    } else {
      Statement check(db, "PRAGMA quick_check;");
      if (check.Step() != SQLITE_ROW) {
        reason = sqlite3_errmsg(db);
        rc = SQLITE_CORRUPT;
      } else {
        const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (result == nullptr || std::string_view(result) != "ok") {
          reason = result ? result : "integrity check failed";
          rc = SQLITE_CORRUPT;
        }
      }
    }
  } else {
    reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

// Keeps the broken file (and its journal) for inspection under a name nothing opens again.
void MoveAside(const fs::path& file) {
  const auto now = std::chrono::floor<std::chrono::seconds>(Clock::Get().UtcNow());
  const std::string suffix = fmt::format(".corrupt-{:%Y%m%dT%H%M%SZ}", now);
  for (const char* extra : {"", "-wal", "-shm"}) {
    const fs::path from = fs::path(file.string() + extra);
    if (!FileExists(from)) continue;
    std::error_code error;
    fs::rename(from, fs::path(file.string() + extra + suffix), error);
    if (error) fs::remove(from, error);
  }
}

}  // namespace

struct SqlitePreferenceStore::Impl {
  sqlite3* db = nullptr;
  // Used only when no database could be opened.
  InMemoryPreferenceStore memory;
  std::mutex mutex;

  void Warn(const char* action, const std::string& key) {
    Log::Warning("Preference {} of \"{}\" failed: {}", action, key, sqlite3_errmsg(db));
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(fs::path file)
    : _file(std::move(file)), _impl(std::make_unique<Impl>()) {
  if (!_file.parent_path().empty()) CreateFolders(_file.parent_path());
  std::string reason;
  _impl->db = OpenChecked(_file, reason);
  if (_impl->db) return;
  Log::Warning("Preference store {} cannot be used ({}); moved aside and started empty", _file.string(),
               reason);
  MoveAside(_file);
  _impl->db = OpenChecked(_file, reason);
  if (!_impl->db)
    Log::Warning("Preference store {} cannot be created ({}); preferences last for this run only",
                 _file.string(), reason);
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  if (_impl->db) sqlite3_close_v2(_impl->db);
}

bool SqlitePreferenceStore::IsOnDisk() const { return _impl->db != nullptr; }

std::int64_t SqlitePreferenceStore::GetInt(const std::string& key, std::int64_t defaultValue) const {
  if (!_impl->db) return _impl->memory.GetInt(key, defaultValue);
  std::lock_guard lock(_impl->mutex);
  Statement select(_impl->db, "SELECT value FROM prefs WHERE key = ?1;");
  select.Bind(1, key);
  if (select.Step() != SQLITE_ROW || sqlite3_column_type(select.get(), 0) != SQLITE_INTEGER)
    return defaultValue;
  return sqlite3_column_int64(select.get(), 0);
}

std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
  if (!_impl->db) return _impl->memory.GetString(key, defaultValue);
  std::lock_guard lock(_impl->mutex);
  Statement select(_impl->db, "SELECT value FROM prefs WHERE key = ?1;");
  select.Bind(1, key);
  if (select.Step() != SQLITE_ROW || sqlite3_column_type(select.get(), 0) != SQLITE_TEXT) return defaultValue;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
}

void SqlitePreferenceStore::SetInt(const std::string& key, std::int64_t value) {
  if (!_impl->db) return _impl->memory.SetInt(key, value);
  std::lock_guard lock(_impl->mutex);
  Statement upsert(_impl->db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2);");
  upsert.Bind(1, key);
  upsert.Bind(2, value);
  if (upsert.Step() != SQLITE_DONE) _impl->Warn("write", key);
}

void SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  if (!_impl->db) return _impl->memory.SetString(key, value);
  std::lock_guard lock(_impl->mutex);
  Statement upsert(_impl->db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2);");
  upsert.Bind(1, key);
  upsert.Bind(2, value);
  if (upsert.Step() != SQLITE_DONE) _impl->Warn("write", key);
}

bool SqlitePreferenceStore::HasKey(const std::string& key) const {
  if (!_impl->db) return _impl->memory.HasKey(key);
  std::lock_guard lock(_impl->mutex);
  Statement select(_impl->db, "SELECT 1 FROM prefs WHERE key = ?1;");
  select.Bind(1, key);
  return select.Step() == SQLITE_ROW;
}

void SqlitePreferenceStore::DeleteKey(const std::string& key) {
  if (!_impl->db) return _impl->memory.DeleteKey(key);
  std::lock_guard lock(_impl->mutex);
  Statement remove(_impl->db, "DELETE FROM prefs WHERE key = ?1;");
  remove.Bind(1, key);
  if (remove.Step() != SQLITE_DONE) _impl->Warn("delete", key);
}

void SqlitePreferenceStore::DeleteAll() {
  if (!_impl->db) return _impl->memory.DeleteAll();
  std::lock_guard lock(_impl->mutex);
  Statement remove(_impl->db, "DELETE FROM prefs;");
  if (remove.Step() != SQLITE_DONE) _impl->Warn("delete", "*");
}

void SqlitePreferenceStore::Flush() {
  if (!_impl->db) return;
  std::lock_guard lock(_impl->mutex);
  sqlite3_wal_checkpoint_v2(_impl->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// ---- process-wide

namespace {

std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<IPreferenceStore>& StoreSlot() {
  static std::shared_ptr<IPreferenceStore> store;
  return store;
}

}  // namespace

IPreferenceStore& Preferences::Get() {
  std::lock_guard lock(StoreMutex());
  auto& store = StoreSlot();
  if (!store)
    store = std::make_shared<SqlitePreferenceStore>(DataFolder::Get() / SqlitePreferenceStore::kFileName);
  return *store;
}

void Preferences::Set(std::shared_ptr<IPreferenceStore> store) {
  std::lock_guard lock(StoreMutex());
  StoreSlot() = std::move(store);
}

void Preferences::Reset() { Set(nullptr); }

}  // namespace Platform
