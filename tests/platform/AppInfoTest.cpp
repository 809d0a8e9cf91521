#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/analytics/AnalyticsService.h"
#include "platform/app/AppInfo.h"
#include "platform/app/OutsideServices.h"
#include "platform/app/ServiceSettings.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/remote/RemoteConfigService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using Platform::AppInfo;
using Platform::ServiceSettings;
using Platform::ServiceSettingsError;

namespace {

TEST(AppInfoTest, VersionAndBuildNumberComeFromTheBuild) {
  EXPECT_EQ(AppInfo::Version(), TESSEL_VERSION);
  EXPECT_EQ(AppInfo::BuildNumber(), Platform::BuildNumberFromVersion(TESSEL_VERSION));
  struct Case {
    const char* version;
    int number;
  };
  // Each part takes two decimal digits: 1.2.3 is 1 * 10000 + 2 * 100 + 3 = 10203. A missing or
  // non-numeric part counts as 0, and a fourth part is ignored.
  const Case cases[] = {{"1.2.3", 10203}, {"0.1.0", 100}, {"2", 20000},
                        {"1.x.3", 10003}, {"", 0},        {"1.2.3.4", 10203}};
  for (const auto& c : cases) EXPECT_EQ(Platform::BuildNumberFromVersion(c.version), c.number) << c.version;
#ifdef __linux__
  EXPECT_EQ(AppInfo::CurrentPlatform(), Platform::PlatformKind::Linux);
#endif
}

TEST(AppInfoTest, DebugAndDevelopmentFlags) {
#ifdef TESSEL_DEBUG_BUILD
  EXPECT_TRUE(AppInfo::IsDebugBuild());
#else
  EXPECT_FALSE(AppInfo::IsDebugBuild());
#endif
  // With the debug answer held at false, the checks below see the effect of the environment flag
  // alone, whichever build runs them.
  AppInfo::OverrideDebugBuild(false);
  AppInfo::SetDevelopmentEnvironment(false);
  EXPECT_FALSE(AppInfo::IsDevelopmentBuild());
  AppInfo::SetDevelopmentEnvironment(true);
  EXPECT_TRUE(AppInfo::IsDevelopmentBuild());
  AppInfo::SetDevelopmentEnvironment(false);
  // An empty value lifts the override, so later tests see the real build type again.
  AppInfo::OverrideDebugBuild(std::nullopt);

  const char* withDev[] = {"tessel", "--headless", "--dev"};
  // "--developer" begins with "--dev", so this fails if the flag is matched by prefix instead of
  // as a whole argument.
  const char* without[] = {"tessel", "--developer"};
  EXPECT_TRUE(AppInfo::HasDevFlag(3, withDev));
  EXPECT_FALSE(AppInfo::HasDevFlag(2, without));
}

TEST(AppInfoTest, ServiceSettingsReadTheFileAndNameABadField) {
  auto shipped = ServiceSettings::Load(TestSupport::SourceDir() / "assets" / ServiceSettings::kAssetPath);
  EXPECT_TRUE(shipped.remoteConfigUrl.empty());
  EXPECT_TRUE(shipped.analyticsUploadUrl.empty());
  EXPECT_DOUBLE_EQ(shipped.remoteConfigCacheExpiryHours, 6);
  EXPECT_EQ(shipped.privacyPageUrl.rfind("https://", 0), 0u);

  // An older copy's "developmentEnvironment" is read no more, and does not stop the file from loading.
  auto parsed = ServiceSettings::Parse(
      R"({"remoteConfigUrl":"http://127.0.0.1:1/c","analyticsBatchSize":5,"developmentEnvironment":true})",
      "s.json");
  EXPECT_EQ(parsed.remoteConfigUrl, "http://127.0.0.1:1/c");
  EXPECT_EQ(parsed.analyticsBatchSize, 5);
  EXPECT_EQ(parsed.analyticsFileCount, 3);  // left at its default

  struct Bad {
    const char* text;
    const char* named;
  };
  const Bad bad[] = {{R"({"analyticsBatchSize":0})", "analyticsBatchSize"},
                     {R"({"remoteConfigUrl":5})", "remoteConfigUrl"},
                     {R"({"supportAddress":[]})", "supportAddress"},
                     {R"([1])", "(root)"},
                     {R"({)", "not valid JSON"}};
  for (const auto& b : bad) {
    try {
      ServiceSettings::Parse(b.text, "s.json");
      ADD_FAILURE() << b.text;
    } catch (const ServiceSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.named), std::string::npos) << e.what();
    }
  }

  TestSupport::TempDir dir;
  EXPECT_TRUE(ServiceSettings::Load(dir / "missing.json").remoteConfigUrl.empty());
}

TEST(AppInfoTest, OutsideServicesAreMadeFromTheSettingsInTheDataFolder) {
  using Platform::OutsideServices;
  // Starts from a known state whatever ran before; asking for a service before Initialize must
  // then throw.
  OutsideServices::Shutdown();
  EXPECT_THROW(OutsideServices::RemoteConfig(), std::logic_error);
  TestSupport::TempDir dir;
  Platform::DataFolder::Set(dir.Path());
  TestSupport::LogCapture log;
  int posted = 0;
  // This poster runs the work at once on the calling thread, so the result is there when Fetch
  // returns and the test needs no waiting.
  OutsideServices::Initialize(ServiceSettings{}, [&](std::function<void()> work) {
    ++posted;
    work();
  });
  // Left empty, it also tells a callback that never ran from one that reported some status.
  std::optional<Platform::FetchStatus> status;
  OutsideServices::RemoteConfig().Fetch(std::chrono::seconds(0),
                                        [&](Platform::FetchStatus s) { status = s; });
  EXPECT_EQ(status, Platform::FetchStatus::Failure);  // shipped settings: no address, no request
  EXPECT_EQ(posted, 1);
  OutsideServices::Analytics().LogEvent("spin");
  EXPECT_TRUE(std::filesystem::exists(dir / "Analytics" / Platform::AnalyticsService::kEventFile));
  // The services go down before the data folder is reset and before the temporary directory is
  // removed.
  OutsideServices::Shutdown();
  EXPECT_FALSE(OutsideServices::IsInitialized());
  Platform::DataFolder::Reset();
}

}  // namespace
