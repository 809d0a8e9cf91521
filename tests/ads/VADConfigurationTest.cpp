/*
 * Checks how the ad configuration is read from a JSON asset, both through the shared Instance()
 * and through direct Load and Parse calls. The fixture points the asset lookup at a temporary
 * folder, so a test decides whether an asset exists by writing one before it first asks for the
 * instance. The instance and the environment variables belong to the whole process, so they are
 * cleared both before and after a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ads/VADConfiguration.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using Tessel::VADConfiguration;
using Tessel::VADConfigurationError;
using TestSupport::LogCapture;
using TestSupport::TempDir;

// Points the asset lookup and the key variable at test values for one test.
class VADConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSEL_ASSETS_DIR", assets.Path().c_str(), 1);
    // A key set in the shell that runs the tests would otherwise replace the stored one.
    unsetenv(VADConfiguration::kSdkKeyVariable);
    // Dropping the kept instance makes the next Instance() read again, now from the temporary
    // folder.
    VADConfiguration::ResetInstance();
  }
  void TearDown() override {
    unsetenv("TESSEL_ASSETS_DIR");
    unsetenv(VADConfiguration::kSdkKeyVariable);
    VADConfiguration::ResetInstance();
  }
  void WriteAsset(const std::string& json) {
    std::filesystem::create_directories(assets / "config");
    TestSupport::WriteFile(assets.Path() / VADConfiguration::kAssetPath, json);
  }
  TempDir assets;
};

TEST_F(VADConfigurationTest, ShippedAssetIsComplete) {
  // Load takes a full path, so this reads the asset in the source tree and not the temporary
  // folder.
  auto c = VADConfiguration::Load(TestSupport::SourceDir() / "assets" / VADConfiguration::kAssetPath);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->AdConfiguration());
  EXPECT_FALSE(c->AdConfiguration()->rewardedId.empty());
  EXPECT_FALSE(c->sdkKey.empty());
  ASSERT_TRUE(c->interstitialConfig);
  ASSERT_FALSE(c->interstitialConfig->placements.empty());
  EXPECT_EQ(c->interstitialConfig->placements[0].id, "new_stage");
}

TEST_F(VADConfigurationTest, MissingAssetGivesTheConstructorValuesAndIsKept) {
  auto c = VADConfiguration::Instance();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->autoInit);
  EXPECT_FALSE(c->logging);
  EXPECT_EQ(c->retryWaitTimes, (std::vector<float>{30, 60, 90, 180}));
  EXPECT_EQ(c->bannerPosition, Platform::Ads::BannerPosition::BottomCenter);
  EXPECT_TRUE(c->sdkKey.empty());
  EXPECT_FALSE(c->AdConfiguration());
  EXPECT_FALSE(c->interstitialConfig);
  // A valid asset that appears after the first Instance() call changes nothing: the same object
  // comes back.
  WriteAsset(R"({"logging": true})");
  EXPECT_EQ(VADConfiguration::Instance(), c);
}

TEST_F(VADConfigurationTest, TheKeyVariableReplacesTheStoredKey) {
  WriteAsset(R"({"sdkKey": "from-file", "retryWaitTimes": [5], "bannerPosition": "TopLeft"})");
  setenv(VADConfiguration::kSdkKeyVariable, "from-environment", 1);
  auto c = VADConfiguration::Instance();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->sdkKey, "from-environment");
  EXPECT_EQ(c->retryWaitTimes, std::vector<float>{5});
  EXPECT_EQ(c->bannerPosition, Platform::Ads::BannerPosition::TopLeft);
}

TEST_F(VADConfigurationTest, MalformedAssetIsNamedInTheLogWithoutTheKeyAndGivesNone) {
  LogCapture log;
  // The key is well formed and the empty wait list is the fault, so the error arises in a file
  // that holds a secret.
  WriteAsset(R"({"sdkKey": "very-secret", "retryWaitTimes": []})");
  EXPECT_EQ(VADConfiguration::Instance(), nullptr);
  EXPECT_EQ(log.Count(Platform::LogLevel::Error, "field 'retryWaitTimes'"), 1);
  for (const auto& line : log.Texts()) EXPECT_EQ(line.find("very-secret"), std::string::npos);

  struct Case {
    const char* json;
    const char* field;
  };
  // Each JSON has one bad field, and the message must give its full path. A hitCount of "2" is
  // text instead of a number and is reported with its array index, as placements[0].hitCount.
  for (const Case& c : {Case{R"({"sdkKey": 42})", "sdkKey"}, Case{R"({"autoInit": "yes"})", "autoInit"},
                        Case{R"({"retryWaitTimes": [30, -1]})", "retryWaitTimes"},
                        Case{R"({"bannerPosition": "Bottom"})", "bannerPosition"},
                        Case{R"({"androidAdConfig": {"bannerId": 3}})", "androidAdConfig.bannerId"},
                        Case{R"({"interstitialConfig": {"placements": [{"hitCount": "2"}]}})",
                             "interstitialConfig.placements[0].hitCount"}}) {
    try {
      VADConfiguration::Parse(c.json, "vad.json");
      ADD_FAILURE() << c.json;
    } catch (const VADConfigurationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      // rfind with position 0 can match only at the start, so the message has to begin with the
      // source name given to Parse.
      EXPECT_EQ(std::string(e.what()).rfind("vad.json", 0), 0u) << e.what();
    }
  }
}

}  // namespace
