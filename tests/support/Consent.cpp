/*
 * Creates the data folder if needed and stores a consent value of 1 in its SQLite preference file.
 */
#include "support/Consent.h"

#include "platform/prefs/PreferenceStore.h"

namespace TestSupport {

void GiveConsent(const std::filesystem::path& dataDir) {
  std::filesystem::create_directories(dataDir);
  Platform::SqlitePreferenceStore store(dataDir / Platform::SqlitePreferenceStore::kFileName);
  store.SetInt("GDPR_Consent", 1);
  store.Flush();
}

}  // namespace TestSupport
