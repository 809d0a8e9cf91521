#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace Platform {

// Integers and texts under text keys. A key holds one kind: reading it as the other kind gives the
// default.
class IPreferenceStore {
 public:
  virtual ~IPreferenceStore() = default;
  virtual std::int64_t GetInt(const std::string& key, std::int64_t defaultValue = 0) const = 0;
  virtual void SetInt(const std::string& key, std::int64_t value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = {}) const = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Every write is already durable; this also folds the journal back into the file.
  virtual void Flush() = 0;
};

// For tests and for a store that cannot touch the disk.
class InMemoryPreferenceStore final : public IPreferenceStore {
 public:
  std::int64_t GetInt(const std::string& key, std::int64_t defaultValue = 0) const override;
  void SetInt(const std::string& key, std::int64_t value) override;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Flush() override {}

 private:
  mutable std::mutex _mutex;
  std::map<std::string, std::variant<std::int64_t, std::string>> _values;
};

// SQLite in WAL mode. The values are read once at opening and served from memory; a change is
// committed at once unless another program holds the database, in which case a thread of the store
// retries until it is free. Only a database SQLite finds corrupt (or not a database) is renamed aside
// (".corrupt-<UTC time>") and replaced by an empty one; a locked one runs on the values read (or the
// defaults) and is written when the lock goes; one that cannot be written or opened keeps its values
// in memory for this run.
class SqlitePreferenceStore final : public IPreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  explicit SqlitePreferenceStore(std::filesystem::path file);
  // Waits a moment for a locked database before the changes it still lacks are given up.
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  std::int64_t GetInt(const std::string& key, std::int64_t defaultValue = 0) const override;
  void SetInt(const std::string& key, std::int64_t value) override;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Flush() override;

  const std::filesystem::path& File() const { return _file; }
  // False when the store fell back to memory.
  bool IsOnDisk() const;
  // Waits up to `limit` until the database's values are read and every change is written; false when
  // it is still locked then. True at once for a store in memory.
  bool WaitUntilWritten(std::chrono::milliseconds limit);

 private:
  struct Impl;
  std::filesystem::path _file;
  std::unique_ptr<Impl> _impl;
};

// The process-wide store: "prefs.sqlite" in the data folder, opened on first use, unless replaced.
class Preferences {
 public:
  static IPreferenceStore& Get();
  static void Set(std::shared_ptr<IPreferenceStore> store);
  // Closes the store; the next Get() opens it again (after the data folder changed, in tests).
  static void Reset();
};

}  // namespace Platform
