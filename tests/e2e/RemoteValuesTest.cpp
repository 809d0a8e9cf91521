#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/json/Json.h"
#include "platform/remote/Http.h"
#include "platform/remote/RemoteConfigService.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Platform::Http::LoopbackServer;
using TestSupport::TempDir;

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

std::size_t Count(const std::string& output, const std::string& text) {
  std::size_t n = 0;
  for (auto i = output.find(text); i != std::string::npos; i = output.find(text, i + 1)) ++n;
  return n;
}

const std::string kPassed = "Finish <b>ForceUpdateJob</b>";

// The remote configuration a loopback server answers with, changeable between launches, and a copy
// of the assets pointed at it.
class RemoteValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _server.Handle("GET", "/config", [this](const LoopbackServer::Request&) {
      std::lock_guard lock(_mutex);
      return LoopbackServer::Reply{200, _body};
    });
    ASSERT_GT(_server.Start(), 0);
    fs::copy(TestSupport::SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
    TestSupport::WriteFile(dir / "assets/config/services.json",
                           R"({"remoteConfigUrl": ")" + _server.Url("/config") + R"("})");
    TestSupport::GiveConsent(dir / "data");
  }

  // Each value under both builds' prefixes.
  void Serve(const std::map<std::string, std::string>& values) {
    Platform::Json::Value served = Platform::Json::Value::object();
    for (const auto& [key, text] : values) served["stag_" + key] = served["prod_" + key] = text;
    std::lock_guard lock(_mutex);
    _body = Platform::Json::Dump(served);
  }

  // A player's launch, without --dev.
  TestSupport::RunResult Launch(const std::string& args) {
    return TestSupport::RunShell(
        "TESSEL_ASSETS_DIR='" + (dir / "assets").string() + "' '" + TestSupport::GameBinary().string() +
            "' --data-dir '" + (dir / "data").string() + "' --headless --fixed-dt 0.02 --seed 3 " + args,
        dir / "output.txt");
  }

  TempDir dir;

 private:
  LoopbackServer _server;
  std::mutex _mutex;
  std::string _body = "{}";
};

// One value its reader can not use refuses the whole answer: the minimum version served beside it
// never comes into force, and the shipped defaults stay.
TEST_F(RemoteValuesTest, AnAnswerWithAnUnreadableValueIsRefusedWhole) {
  Serve({{"appInfos", R"({"forceUpdateVersion": "99.0"})"}, {"rateConfig", R"({"enable": "yes"})"}});
  const auto fetching = Launch("--start-at startup-done --frames 1");
  ASSERT_EQ(fetching.code, 0) << fetching.output;
  EXPECT_EQ(Count(fetching.output, "Remote config: the answer is refused"), 1u) << fetching.output;
  EXPECT_TRUE(Has(fetching.output, "_rateConfig: ")) << fetching.output;
  EXPECT_FALSE(Has(fetching.output, "_appInfos: ")) << fetching.output;
  EXPECT_FALSE(fs::exists(dir / "data/RemoteConfig" / Platform::RemoteConfigService::kActiveFile));

  const auto next = Launch("--start-at first-scene --frames 1");
  ASSERT_EQ(next.code, 0) << next.output;
  EXPECT_TRUE(Has(next.output, kPassed)) << next.output;
}

// A minimum version the server names by mistake blocks the next launch; that launch still asks the
// server, and once the server no longer names it the launch after passes again.
TEST_F(RemoteValuesTest, AForcedUpdateTheServerTakesBackLiftsAtTheNextLaunch) {
  const std::string blocking = R"({"forceUpdateVersion": "99.0", "forceUpdateMessage": "Update!"})";
  Serve({{"appInfos", blocking}});
  const auto fetching = Launch("--start-at startup-done --frames 1");
  ASSERT_EQ(fetching.code, 0) << fetching.output;

  // Still named: the block stays.
  const auto blocked = Launch("--start-at update-fetched --start-within 60 --frames 1");
  ASSERT_EQ(blocked.code, 0) << blocked.output;
  EXPECT_FALSE(Has(blocked.output, kPassed)) << blocked.output;
  const auto stillBlocked = Launch("--start-at update-fetched --start-within 60 --frames 1");
  ASSERT_EQ(stillBlocked.code, 0) << stillBlocked.output;
  EXPECT_FALSE(Has(stillBlocked.output, kPassed)) << stillBlocked.output;

  Serve({{"appInfos", R"({"forceUpdateVersion": ""})"}});
  const auto corrected = Launch("--start-at update-fetched --start-within 60 --frames 1");
  ASSERT_EQ(corrected.code, 0) << corrected.output;
  EXPECT_FALSE(Has(corrected.output, kPassed)) << corrected.output;  // this launch read the old value

  const auto lifted = Launch("--start-at first-scene --frames 1");
  ASSERT_EQ(lifted.code, 0) << lifted.output;
  EXPECT_TRUE(Has(lifted.output, kPassed)) << lifted.output;
  EXPECT_TRUE(Has(lifted.output, "First scene: MainMenu")) << lifted.output;
}

}  // namespace
