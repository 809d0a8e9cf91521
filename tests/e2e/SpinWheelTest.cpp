#include <gtest/gtest.h>

#include <string>

#include "platform/json/Json.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using TestSupport::TempDir;

// The player record's coins and change-colours as the game left them on disk.
std::pair<int, int> Stock(const TempDir& dir) {
  const auto list = Platform::Json::Parse(TestSupport::ReadFile(dir / "SharedData" / "Common"));
  for (const auto& record : list)
    if (record.contains("coin"))
      return {record["coin"].get<int>(), record["powerupQuantities"]["ChangeColor"].get<int>()};
  return {-1, -1};
}

// A new player claims the welcome gift, opens the wheel and watches a test ad to its end; the game
// is left 1.5 s into the turn, long before the wheel stops.
TEST(SpinWheelTest, ThePrizeIsOnDiskBeforeTheWheelStops) {
  TempDir dir;
  TestSupport::WriteFile(dir / "script.json", R"([
    {"at": 0.2, "key": "`"}, {"at": 0.3, "text": "ads fill on"}, {"at": 0.4, "text": "ads consent"},
    {"at": 0.5, "key": "`"},
    {"at": 1.2, "tap": [540, 1280]},
    {"at": 5.0, "tap": [800, 1610]},
    {"at": 7.5, "tap": [540, 1520]},
    {"at": 12.6, "tap": [970, 110]}])");
  const auto run = TestSupport::RunShell(
      "'" + TestSupport::GameBinary().string() + "' --data-dir '" + dir.Path().string() +
          "' --headless --dev --scene MainMenu --size 540x960 --fixed-dt 0.0166667 --seed 7" +
          " --frames 840 --script '" + (dir / "script.json").string() + "'",
      dir / "output.txt");
  const std::string& output = run.output;
  ASSERT_EQ(run.code, 0) << output;
  ASSERT_NE(output.find("[VAD] Rewarded receive reward"), std::string::npos) << output;
  // The welcome gift's 100 coins and the starting three change-colours, and one prize on top.
  const auto [coins, colors] = Stock(dir);
  EXPECT_TRUE((coins > 100 && colors == 3) || (coins == 100 && colors > 3)) << coins << " " << colors;
}

}  // namespace
