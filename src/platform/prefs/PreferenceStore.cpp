#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/chrono.h>

#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"
#endif

namespace Platform {

namespace fs = std::filesystem;

// ---- in memory

std::int64_t InMemoryPreferenceStore::GetInt(const std::string& key, std::int64_t defaultValue) const {
  std::lock_guard lock(_mutex);
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  // A value stored as the other type counts as missing; the SQLite store does the same by checking
  // the column type.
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

// Owns one prepared statement and finalizes it on leaving scope. Methods that use it declare it
// after their lock, so it is finalized before the lock is released.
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
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call. The
    // explicit length keeps zero bytes inside the text.
    sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
  // If preparing failed, this returns the connection's error code, which is neither SQLITE_ROW nor
  // SQLITE_DONE, so callers handle it like a failed step.
  int Step() { return _stmt ? sqlite3_step(_stmt) : sqlite3_errcode(_db); }

 private:
  sqlite3* _db;
  sqlite3_stmt* _stmt = nullptr;
};

// A stored value of another kind (a real, a blob, null) is there, but reads as neither.
using Value = std::variant<std::monostate, std::int64_t, std::string>;
using Values = std::map<std::string, Value>;

// The value column has no declared type, so SQLite keeps integers and texts as they were bound:
// the text "42" stays text, and GetInt on it returns the default. The synchronous setting belongs
// to the connection, so this runs at every open.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

enum class Opening { Ready, Locked, Corrupt, ReadOnly, Failed };

bool IsLocked(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

bool IsWritable(const fs::path& file) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (::access(folder.c_str(), W_OK) != 0) return false;
  return !FileExists(file) || ::access(file.c_str(), W_OK) == 0;
}

Opening Classify(int rc, const fs::path& file) {
  if (IsLocked(rc)) return Opening::Locked;
  if (!IsWritable(file) || (rc & 0xff) == SQLITE_READONLY) return Opening::ReadOnly;
  if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) return Opening::Corrupt;
  return Opening::Failed;
}

int ReadAll(sqlite3* db, Values& out) {
  Statement select(db, "SELECT key, value FROM prefs;");
  if (!select) return sqlite3_extended_errcode(db);
  int rc = SQLITE_OK;
  while ((rc = select.Step()) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) continue;
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
    Value value;
    if (sqlite3_column_type(row, 1) == SQLITE_INTEGER) {
      value = static_cast<std::int64_t>(sqlite3_column_int64(row, 1));
    } else if (sqlite3_column_type(row, 1) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
      value = std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
    }
    out[std::move(key)] = std::move(value);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
}

// Opens, checks and reads the database without waiting for a lock; null with the reason otherwise.
sqlite3* OpenChecked(const fs::path& file, Values& values, Opening& opening, std::string& reason) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    char* message = nullptr;
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message);
    sqlite3_free(message);
  }
  if (rc == SQLITE_OK) {
    Statement check(db, "PRAGMA quick_check;");
    if (check.Step() != SQLITE_ROW) {
      rc = sqlite3_extended_errcode(db);
      if (rc == SQLITE_OK || rc == SQLITE_DONE) rc = SQLITE_CORRUPT;
    } else {
      const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
      if (result == nullptr || std::string_view(result) != "ok") {
        reason = result ? result : "integrity check failed";
        opening = Opening::Corrupt;
        sqlite3_close_v2(db);
        return nullptr;
      }
    }
  }
  Values read;
  if (rc == SQLITE_OK) rc = ReadAll(db, read);
  if (rc == SQLITE_OK) {
    values = std::move(read);
    opening = Opening::Ready;
    return db;
  }
  reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  opening = Classify(rc, file);
  sqlite3_close_v2(db);
  return nullptr;
}

// What a database that cannot be written still holds, read without taking a lock or writing the
// journal's index beside it; empty when even that fails.
Values ReadWithoutWriting(const fs::path& file) {
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos)
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  uri += "?immutable=1";
  Values values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
      ReadAll(db, values) != SQLITE_OK)
    values.clear();
  sqlite3_close_v2(db);
  return values;
}

// Keeps the broken file (and its journal) for inspection under a name nothing opens again.
void MoveAside(const fs::path& file) {
  // Whole seconds keep a fraction out of the file name.
  const auto now = std::chrono::floor<std::chrono::seconds>(Clock::Get().UtcNow());
  const std::string suffix = fmt::format(".corrupt-{:%Y%m%dT%H%M%SZ}", now);
  // The journal files must go as well, since SQLite would look for them by name beside the new
  // database. The suffix comes last, so "x-wal" becomes "x-wal.corrupt-" plus the time.
  for (const char* extra : {"", "-wal", "-shm"}) {
    const fs::path from = fs::path(file.string() + extra);
    if (!FileExists(from)) continue;
    std::error_code error;
    fs::rename(from, fs::path(file.string() + extra + suffix), error);
    // If the file cannot be renamed it is deleted, so that the next open does not meet it again.
    if (error) fs::remove(from, error);
  }
}

constexpr auto kFirstRetry = std::chrono::milliseconds(50);
constexpr auto kLongestRetry = std::chrono::milliseconds(1000);
// How long a closing store waits for a locked database before it gives its changes up.
constexpr auto kClosingWait = std::chrono::milliseconds(1000);

}  // namespace

struct SqlitePreferenceStore::Impl {
  enum class State { Ready, Locked, InMemory };

  explicit Impl(fs::path path) : file(std::move(path)) {}

  const fs::path file;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable written;
  sqlite3* db = nullptr;
  State state = State::InMemory;
  // A commit found the database locked; the worker retries it.
  bool retrying = false;
  bool stopping = false;
  Values values;
  // Changes not yet committed, by key (none: deleted), after a removal of everything if `clearFirst`.
  std::map<std::string, std::optional<Value>> pending;
  bool clearFirst = false;
  // Why the last commit failed.
  std::string failure;
  std::thread worker;

  bool Unwritten() const { return state != State::InMemory && (!pending.empty() || clearFirst); }
  bool Settled() const { return state != State::Locked && !Unwritten(); }

  // From the constructor and the worker, with the mutex held.
  void Open() {
    std::string reason;
    Opening opening = Opening::Failed;
    Values read;
    db = OpenChecked(file, read, opening, reason);
    if (opening == Opening::Corrupt) {
      Log::Warning("Preference store {} cannot be used ({}); moved aside and started empty", file.string(),
                   reason);
      MoveAside(file);
      read.clear();
      db = OpenChecked(file, read, opening, reason);
      if (opening == Opening::Corrupt) opening = Opening::Failed;
    }
    switch (opening) {
      case Opening::Ready:
        if (state == State::Locked) Log::Info("Preference store {} is free again", file.string());
        state = State::Ready;
        TakeOver(std::move(read));
        Commit("write", pending.empty() ? std::string("*") : pending.begin()->first);
        return;
      case Opening::Locked:
        if (state != State::Locked)
          Log::Warning(
              "Preference store {} is locked by another program ({}); the game goes on with the "
              "defaults and writes its changes when it is free",
              file.string(), reason);
        state = State::Locked;
        StartWorker();
        return;
      case Opening::ReadOnly:
        Log::Warning("Preference store {} cannot be written ({}); preferences last for this run only",
                     file.string(), reason);
        TakeOver(ReadWithoutWriting(file));
        break;
      case Opening::Failed:
      case Opening::Corrupt:
        Log::Warning("Preference store {} cannot be opened ({}); preferences last for this run only",
                     file.string(), reason);
        break;
    }
    state = State::InMemory;
    pending.clear();
    clearFirst = false;
  }

  // The values read, under the changes made while they could not be.
  void TakeOver(Values read) {
    if (clearFirst) read.clear();
    for (auto& [key, value] : pending) {
      if (value)
        read[key] = *value;
      else
        read.erase(key);
    }
    values = std::move(read);
  }

  void Change(const std::string& key, std::optional<Value> value) {
    std::lock_guard lock(mutex);
    if (value)
      values[key] = *value;
    else
      values.erase(key);
    if (state == State::InMemory) return;
    pending[key] = std::move(value);
    Commit(pending[key] ? "write" : "delete", key);
  }

  void ClearAll() {
    std::lock_guard lock(mutex);
    values.clear();
    if (state == State::InMemory) return;
    pending.clear();
    clearFirst = true;
    Commit("delete", "*");
  }

  // Commits what is pending unless the database is locked, in which case the worker does.
  void Commit(const char* action, const std::string& key) {
    if (state != State::Ready || retrying || Settled()) return;
    const int rc = CommitPending();
    if (rc == SQLITE_OK) return;
    if (IsLocked(rc)) {
      Log::Warning(
          "Preference store {} is locked by another program; its changes are kept and written "
          "when it is free",
          file.string());
      retrying = true;
      StartWorker();
      return;
    }
    // Kept pending: the next change tries them again.
    Log::Warning("Preference {} of \"{}\" failed: {}", action, key, failure);
  }

  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  int CommitPending() {
    int rc = Exec("BEGIN IMMEDIATE;");
    if (rc != SQLITE_OK) {
      failure = sqlite3_errmsg(db);
      return rc;
    }
    if (clearFirst) rc = Exec("DELETE FROM prefs;");
    for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) {
      const auto& [key, value] = *it;
      Statement change(db, value ? "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2);"
                                 : "DELETE FROM prefs WHERE key = ?1;");
      change.Bind(1, key);
      if (value && std::holds_alternative<std::int64_t>(*value))
        change.Bind(2, std::get<std::int64_t>(*value));
      if (value && std::holds_alternative<std::string>(*value)) change.Bind(2, std::get<std::string>(*value));
      if (change.Step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
    }
    if (rc == SQLITE_OK) rc = Exec("COMMIT;");
#ifdef __EMSCRIPTEN__
    if (rc == SQLITE_OK)
      Web::StoreFiles({file, fs::path(file.string() + "-wal"), fs::path(file.string() + "-journal")});
#endif
    if (rc != SQLITE_OK) {
      // Taken before the rollback, which would replace it.
      failure = sqlite3_errmsg(db);
      if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK;");
      return rc;
    }
    pending.clear();
    clearFirst = false;
    written.notify_all();
    return SQLITE_OK;
  }

  void StartWorker() {
    if (!worker.joinable()) worker = std::thread([this] { Retry(); });
    wake.notify_all();
  }

  // The worker: tries the locked database again, less and less often, until it is written.
  void Retry() {
    std::unique_lock lock(mutex);
    auto delay = kFirstRetry;
    while (!stopping) {
      if (state != State::Locked && !retrying) {
        wake.wait(lock, [&] { return stopping || state == State::Locked || retrying; });
        delay = kFirstRetry;
        continue;
      }
      wake.wait_for(lock, delay, [&] { return stopping; });
      if (stopping) break;
      delay = std::min(delay * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRetry));
      if (state == State::Locked) {
        Open();
      } else {
        const int rc = CommitPending();
        if (rc == SQLITE_OK) {
          Log::Info("Preference store {} is free again; its changes are written", file.string());
        } else if (!IsLocked(rc)) {
          Log::Warning("Preference write of \"{}\" failed: {}",
                       pending.empty() ? std::string("*") : pending.begin()->first, failure);
        }
        if (!IsLocked(rc)) retrying = false;
      }
      written.notify_all();
    }
  }

  bool WaitUntilWritten(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return written.wait_for(lock, limit, [&] { return Settled(); });
  }

  ~Impl() {
    std::unique_lock lock(mutex);
    // Only a lock is worth waiting for; a change that failed otherwise would fail again.
    if (!written.wait_for(lock, kClosingWait,
                          [&] { return !Unwritten() || (state == State::Ready && !retrying); }))
      Log::Warning("Preference store {} stayed locked; {} changes were not written", file.string(),
                   pending.size() + (clearFirst ? 1 : 0));
    stopping = true;
    lock.unlock();
    wake.notify_all();
    if (worker.joinable()) worker.join();
    if (db) sqlite3_close_v2(db);
  }

  template <typename T>
  const T* Find(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(fs::path file)
    : _file(std::move(file)), _impl(std::make_unique<Impl>(_file)) {
  if (!_file.parent_path().empty()) CreateFolders(_file.parent_path());
  std::lock_guard lock(_impl->mutex);
  _impl->Open();
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

bool SqlitePreferenceStore::IsOnDisk() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->state != Impl::State::InMemory;
}

bool SqlitePreferenceStore::WaitUntilWritten(std::chrono::milliseconds limit) {
  return _impl->WaitUntilWritten(limit);
}

std::int64_t SqlitePreferenceStore::GetInt(const std::string& key, std::int64_t defaultValue) const {
  std::lock_guard lock(_impl->mutex);
  const auto* value = _impl->Find<std::int64_t>(key);
  return value ? *value : defaultValue;
}

std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
  std::lock_guard lock(_impl->mutex);
  const auto* value = _impl->Find<std::string>(key);
  return value ? *value : defaultValue;
}

void SqlitePreferenceStore::SetInt(const std::string& key, std::int64_t value) { _impl->Change(key, value); }

void SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  _impl->Change(key, value);
}

bool SqlitePreferenceStore::HasKey(const std::string& key) const {
  std::lock_guard lock(_impl->mutex);
  return _impl->values.contains(key);
}

void SqlitePreferenceStore::DeleteKey(const std::string& key) { _impl->Change(key, std::nullopt); }

void SqlitePreferenceStore::DeleteAll() { _impl->ClearAll(); }

void SqlitePreferenceStore::Flush() {
  std::lock_guard lock(_impl->mutex);
  if (_impl->state != Impl::State::Ready) return;
  _impl->Commit("write", "*");
  sqlite3_wal_checkpoint_v2(_impl->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// ---- process-wide

namespace {

// Being local statics, the mutex and the slot are built on first use, so they also work during the
// start-up of other globals.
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
  // Held while the store is created, so threads racing on the first call share one store. It does
  // not cover later use of the returned reference.
  std::lock_guard lock(StoreMutex());
  auto& store = StoreSlot();
  if (!store)
    store = std::make_shared<SqlitePreferenceStore>(DataFolder::Get() / SqlitePreferenceStore::kFileName);
  return *store;
}

void Preferences::Set(std::shared_ptr<IPreferenceStore> store) {
  std::lock_guard lock(StoreMutex());
  // If the slot was the last owner, the old store is destroyed here, which ends the life of
  // references from Get. This happens under the lock, so its database is closed before another Get
  // can open the file.
  StoreSlot() = std::move(store);
}

// An empty slot makes the next Get open the store in the data folder again.
void Preferences::Reset() { Set(nullptr); }

}  // namespace Platform
