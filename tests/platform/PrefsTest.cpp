#include <gtest/gtest.h>

#include <functional>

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

void ExerciseStore(IPreferenceStore& store) {
  EXPECT_EQ(store.GetInt("missing", 42), 42);
  EXPECT_EQ(store.GetString("missing", "dflt"), "dflt");
  EXPECT_FALSE(store.HasKey("missing"));

  store.SetInt("Ads_GDPRConsent", 1);
  store.SetInt("big", 1LL << 40);
  store.SetString("text", std::string("a'; DROP TABLE prefs; --\0z", 26));
  EXPECT_EQ(store.GetInt("Ads_GDPRConsent"), 1);
  EXPECT_EQ(store.GetInt("big"), 1LL << 40);
  EXPECT_EQ(store.GetString("text"), std::string("a'; DROP TABLE prefs; --\0z", 26));
  // A key read as the other kind gives the default.
  EXPECT_EQ(store.GetInt("text", -1), -1);
  EXPECT_EQ(store.GetString("big", "d"), "d");

  store.SetString("Ads_GDPRConsent", "now text");
  EXPECT_EQ(store.GetString("Ads_GDPRConsent"), "now text");
  store.DeleteKey("Ads_GDPRConsent");
  EXPECT_FALSE(store.HasKey("Ads_GDPRConsent"));
  store.DeleteKey("never-there");
  store.Flush();
  EXPECT_TRUE(store.HasKey("big"));
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("big"));
}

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
  for (const auto& name : ListFiles(dir.Path())) movedAside |= name.starts_with("prefs.sqlite.corrupt-");
  EXPECT_TRUE(movedAside);
  EXPECT_EQ(TestSupport::ReadFile(dir / "prefs.sqlite").find(garbage.substr(0, 64)), std::string::npos);
}

TEST(PreferenceStoreTest, UnopenableLocationKeepsValuesInMemory) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  LogCapture log;
  SqlitePreferenceStore store(dir / "file/prefs.sqlite");
  EXPECT_FALSE(store.IsOnDisk());
  EXPECT_GE(log.Count(LogLevel::Warning), 1);
  store.SetInt("k", 5);
  EXPECT_EQ(store.GetInt("k"), 5);
}

TEST(PreferenceStoreTest, ProcessStoreLivesInTheDataFolder) {
  TempDir dir;
  DataFolder::Set(dir.Path());
  Preferences::Reset();
  Preferences::Get().SetInt("Ads_FirstLoginTime", 100);
  EXPECT_TRUE(IsRegularFile(dir / "prefs.sqlite"));
  Preferences::Set(std::make_shared<InMemoryPreferenceStore>());
  EXPECT_FALSE(Preferences::Get().HasKey("Ads_FirstLoginTime"));
  Preferences::Reset();
  EXPECT_EQ(Preferences::Get().GetInt("Ads_FirstLoginTime"), 100);
  Preferences::Reset();
  DataFolder::Reset();
}
