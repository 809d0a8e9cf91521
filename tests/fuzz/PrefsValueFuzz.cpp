#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "platform/prefs/PreferenceStore.h"

struct NeverThrown {};

// A preference database as another program or a broken disk may leave it: opened, each value read as
// both kinds, changes written and the database opened again.
TESSEL_FUZZ_TARGET(NeverThrown, {
  static const std::filesystem::path folder =
      std::filesystem::path(Platform::IsFolder("/dev/shm") ? "/dev/shm" : "/tmp") /
      ("tessel-fuzz-prefs-" + std::to_string(::getpid()));
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  Platform::CreateFolders(folder);
  const auto file = folder / Platform::SqlitePreferenceStore::kFileName;
  Platform::WriteWhole(file, text);
  {
    Platform::SqlitePreferenceStore store(file);
    for (const char* key : {"GDPR_Consent", "Ads_GDPRConsent", "Ads_InterstitialConfigKey",
                            "Ads_LastShowTime", "Ads_Placement_HitCount_stage"}) {
      (void)store.GetInt(key, -1);
      (void)store.GetString(key, "default");
      (void)store.HasKey(key);
    }
    store.SetInt("Ads_TotalAdsToday", 1);
    store.SetString("Ads_InterstitialConfigKey", "{}");
    store.DeleteKey("Ads_LastShowTime");
    store.Flush();
  }
  Platform::SqlitePreferenceStore again(file);
  (void)again.GetInt("Ads_TotalAdsToday");
  (void)again.GetString("Ads_InterstitialConfigKey");
})
