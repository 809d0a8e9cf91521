#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;
using TestSupport::LogCapture;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Needs a store without these keys and leaves it empty again through DeleteAll.
void ExerciseStore(IPreferenceStore& store) {
  EXPECT_EQ(store.GetInt("missing", 42), 42);
  EXPECT_EQ(store.GetString("missing", "dflt"), "dflt");
  EXPECT_FALSE(store.HasKey("missing"));

  store.SetInt("Ads_GDPRConsent", 1);
  // This value needs more than 32 bits, so a store that narrowed it would fail the check.
  store.SetInt("big", 1LL << 40);
  // The quote would end an SQL text if the value were pasted into a statement, and the NUL would
  // cut a C string after 24 of the 26 bytes.
  store.SetString("text", std::string("a'; DROP TABLE prefs; --\0z", 26));
  EXPECT_EQ(store.GetInt("Ads_GDPRConsent"), 1);
  EXPECT_EQ(store.GetInt("big"), 1LL << 40);
  EXPECT_EQ(store.GetString("text"), std::string("a'; DROP TABLE prefs; --\0z", 26));
  // A key read as the other kind gives the default.
  EXPECT_EQ(store.GetInt("text", -1), -1);
  EXPECT_EQ(store.GetString("big", "d"), "d");

  // Writing the other kind replaces the old value: a key holds either a number or a text, not
  // both.
  store.SetString("Ads_GDPRConsent", "now text");
  EXPECT_EQ(store.GetString("Ads_GDPRConsent"), "now text");
  store.DeleteKey("Ads_GDPRConsent");
  EXPECT_FALSE(store.HasKey("Ads_GDPRConsent"));
  // Deleting a key that does not exist is no error.
  store.DeleteKey("never-there");
  store.Flush();
  EXPECT_TRUE(store.HasKey("big"));
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("big"));
}

// Another program's connection to the same database, holding a lock on it.
class OtherProgram {
 public:
  explicit OtherProgram(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &_db); }
  ~OtherProgram() { Close(); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void Exec(const char* sql) {
    ASSERT_EQ(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  std::optional<std::int64_t> Int(const std::string& key) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(_db, "SELECT value FROM prefs WHERE key = ?1;", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::int64_t> value;
    if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int64(select, 0);
    sqlite3_finalize(select);
    return value;
  }
  void Close() {
    sqlite3_close_v2(_db);
    _db = nullptr;
  }

 private:
  sqlite3* _db = nullptr;
};

bool AnyMovedAside(const std::filesystem::path& folder) {
  for (const auto& name : ListFiles(folder))
    if (name.find(".corrupt-") != std::string::npos) return true;
  return false;
}

constexpr auto kPatience = std::chrono::seconds(60);

}  // namespace

TEST(PreferenceStoreTest, BothStoresBehaveAlike) {
  InMemoryPreferenceStore memory;
  ExerciseStore(memory);
  TempDir dir;
  SqlitePreferenceStore sqlite(dir / SqlitePreferenceStore::kFileName);
  ASSERT_TRUE(sqlite.IsOnDisk());
  ExerciseStore(sqlite);
}

TEST(PreferenceStoreTest, ValuesSurviveReopening) {
  TempDir dir;
  {
    SqlitePreferenceStore store(dir / "prefs.sqlite");
    store.SetInt("GDPR_Consent", 1);
    store.SetString("Ads_InterstitialConfigKey", "{\"a\":1}");
  }  // no Flush: every write is already committed
  SqlitePreferenceStore again(dir / "prefs.sqlite");
  EXPECT_EQ(again.GetInt("GDPR_Consent"), 1);
  EXPECT_EQ(again.GetString("Ads_InterstitialConfigKey"), "{\"a\":1}");
}

TEST(PreferenceStoreTest, CorruptDatabaseIsMovedAsideAndReplaced) {
  TempDir dir;
  std::string garbage(8192, '\0');
  // Fills the file with a fixed pattern, beginning 7, 138, 18. An SQLite file begins with the text
  // "SQLite format 3", so this cannot pass for one.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
  WriteFile(dir / "prefs.sqlite", garbage);

  LogCapture log;
  SqlitePreferenceStore store(dir / "prefs.sqlite");
  EXPECT_TRUE(store.IsOnDisk());
  EXPECT_EQ(log.Count(LogLevel::Warning, "prefs.sqlite"), 1);
  EXPECT_FALSE(store.HasKey("x"));
  store.SetInt("x", 3);
  EXPECT_EQ(store.GetInt("x"), 3);

  bool movedAside = false;
  // The ending after "corrupt-" is left open, and one matching name is enough.
  for (const auto& name : ListFiles(dir.Path())) movedAside |= name.starts_with("prefs.sqlite.corrupt-");
  EXPECT_TRUE(movedAside);
  // The fresh database must not contain the start of the garbage, which shows that the file was
  // replaced and not patched.
  EXPECT_EQ(TestSupport::ReadFile(dir / "prefs.sqlite").find(garbage.substr(0, 64)), std::string::npos);
}

TEST(PreferenceStoreTest, UnopenableLocationKeepsValuesInMemory) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  LogCapture log;
  // The parent "file" is a regular file, so no database can be created below it; the store warns
  // and goes on in memory.
  SqlitePreferenceStore store(dir / "file/prefs.sqlite");
  EXPECT_FALSE(store.IsOnDisk());
  EXPECT_GE(log.Count(LogLevel::Warning), 1);
  store.SetInt("k", 5);
  EXPECT_EQ(store.GetInt("k"), 5);
}

TEST(PreferenceStoreTest, ProcessStoreLivesInTheDataFolder) {
  TempDir dir;
  DataFolder::Set(dir.Path());
  // The folder is set before the reset, so that the next Get opens its store there.
  Preferences::Reset();
  Preferences::Get().SetInt("Ads_FirstLoginTime", 100);
  EXPECT_TRUE(IsRegularFile(dir / "prefs.sqlite"));
  Preferences::Set(std::make_shared<InMemoryPreferenceStore>());
  EXPECT_FALSE(Preferences::Get().HasKey("Ads_FirstLoginTime"));
  Preferences::Reset();
  // The memory store has been dropped, so the 100 can only have come from the database file.
  EXPECT_EQ(Preferences::Get().GetInt("Ads_FirstLoginTime"), 100);
  // Lets go of the store before its folder is deleted at the end of the test.
  Preferences::Reset();
  DataFolder::Reset();
}

// Another program holding the database in exclusive locking mode: nothing can even be read. The file
// is not taken for corrupt; the game runs on the defaults and the lock's end brings the stored values
// back under the changes made meanwhile.
TEST(PreferenceStoreTest, ExclusivelyLockedDatabaseIsKeptAndWrittenWhenFree) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    SqlitePreferenceStore store(file);
    store.SetInt("GDPR_Consent", 1);
    store.SetInt("Ads_FirstLoginTime", 100);
    store.SetInt("Ads_TotalAdsToday", 2);
  }
  OtherProgram other(file);
  other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");

  LogCapture log;
  SqlitePreferenceStore store(file);
  EXPECT_TRUE(store.IsOnDisk());
  EXPECT_EQ(log.Count(LogLevel::Warning, "locked"), 1) << log.Texts().front();
  EXPECT_FALSE(log.Contains("moved aside"));
  EXPECT_FALSE(AnyMovedAside(dir.Path()));
  EXPECT_EQ(store.GetInt("GDPR_Consent", -1), -1);
  store.SetInt("Ads_LastShowTime", 7);
  store.DeleteKey("Ads_FirstLoginTime");
  EXPECT_EQ(store.GetInt("Ads_LastShowTime"), 7);
  EXPECT_FALSE(store.WaitUntilWritten(std::chrono::milliseconds(0)));

  other.Close();
  ASSERT_TRUE(store.WaitUntilWritten(kPatience));
  EXPECT_EQ(store.GetInt("GDPR_Consent"), 1);
  EXPECT_EQ(store.GetInt("Ads_TotalAdsToday"), 2);
  EXPECT_EQ(store.GetInt("Ads_LastShowTime"), 7);
  EXPECT_FALSE(store.HasKey("Ads_FirstLoginTime"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);

  OtherProgram after(file);
  EXPECT_EQ(after.Int("GDPR_Consent"), 1);
  EXPECT_EQ(after.Int("Ads_LastShowTime"), 7);
  EXPECT_EQ(after.Int("Ads_FirstLoginTime"), std::nullopt);
}

// Another program holding the write lock of the WAL database: reads go on, and each change is taken
// at once (not after the busy wait, not dropped) and committed when the lock goes.
TEST(PreferenceStoreTest, WriteLockedDatabaseTakesChangesAndCommitsThemLater) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  SqlitePreferenceStore store(file);
  store.SetInt("Ads_FirstLoginTime", 100);
  OtherProgram other(file);
  other.Exec("BEGIN IMMEDIATE;");

  LogCapture log;
  store.SetInt("GDPR_Consent", 1);
  store.SetString("Ads_InterstitialConfigKey", "{}");
  store.DeleteAll();
  store.SetInt("Ads_GDPRConsent", 1);
  EXPECT_EQ(store.GetInt("Ads_GDPRConsent"), 1);
  EXPECT_FALSE(store.HasKey("Ads_FirstLoginTime"));
  EXPECT_EQ(log.Count(LogLevel::Warning, "locked"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "failed"), 0);
  store.Flush();
  EXPECT_EQ(other.Int("Ads_FirstLoginTime"), 100);

  other.Exec("ROLLBACK;");
  ASSERT_TRUE(store.WaitUntilWritten(kPatience));
  EXPECT_EQ(other.Int("Ads_GDPRConsent"), 1);
  EXPECT_EQ(other.Int("GDPR_Consent"), std::nullopt);
  EXPECT_EQ(other.Int("Ads_FirstLoginTime"), std::nullopt);
  // Unlocked, a change is committed before the call returns again.
  store.SetInt("Ads_TotalAdsToday", 3);
  EXPECT_EQ(other.Int("Ads_TotalAdsToday"), 3);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}
