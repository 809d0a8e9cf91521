#pragma once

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

// SQLite in WAL mode, each write committed at once. A database that is corrupt or cannot be opened is
// renamed aside (".corrupt-<UTC time>") with a warning and replaced by an empty one; when even that
// fails the store keeps its values in memory for this run.
class SqlitePreferenceStore final : public IPreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  explicit SqlitePreferenceStore(std::filesystem::path file);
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
