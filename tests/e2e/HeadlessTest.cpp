#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/DemoScene.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using Platform::Color;
using Platform::PixelImage;
using TestSupport::TempDir;

using TestSupport::RunResult;

// The arguments go to the shell as they are, so callers must quote their paths themselves.
RunResult RunGame(const TempDir& dir, const std::string& args) {
  auto out = dir / "output.txt";
  return TestSupport::RunShell("'" + TestSupport::GameBinary().string() + "' --data-dir '" +
                                   dir.Path().string() + "' --headless --dev --scene Demo " + args,
                               out);
}

// Scales each channel from 0..1 to 0..255 and allows a difference of 40: 0.10 becomes 25.5, so
// anything up to 65 passes. Alpha is not compared.
void ExpectColor(const PixelImage& img, int x, int y, Color c, const char* what) {
  const auto* p = img.At(x, y);
  EXPECT_NEAR(p[0], c.r * 255, 40) << what;
  EXPECT_NEAR(p[1], c.g * 255, 40) << what;
  EXPECT_NEAR(p[2], c.b * 255, 40) << what;
}

// At 540 x 960 a world unit is 50 pixels and a canvas unit half a pixel.
TEST(HeadlessTest, ScreenshotsShowTheDemoScene) {
  TempDir dir;
  auto last = dir / "last.png", early = dir / "early.png";
  auto r = RunGame(dir, "--size 540x960 --fixed-dt 0.016 --frames 12 --screenshot '" + last.string() +
                            "' --screenshot '" + early.string() + "@3'");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const auto& file : {last, early}) {
    PixelImage img = Platform::Engine::LoadPng(file.string());
    ASSERT_EQ(img.width, 540) << file;
    ASSERT_EQ(img.height, 960) << file;
    ExpectColor(img, 10, 10, {0.10f, 0.12f, 0.18f, 1}, "background");
    // Sample points 100 pixels apart, two world units, and symmetric about the middle of the 540
    // pixel width.
    const int xs[5] = {70, 170, 270, 370, 470};
    for (int i = 0; i < 5; ++i) ExpectColor(img, xs[i], 485, Platform::Engine::Demo::kTileColors[i], "tile");
    ExpectColor(img, 160, 790, Platform::Engine::Demo::kButtonColor, "button");
  }
  EXPECT_NE(r.output.find("frame 3"), std::string::npos) << r.output;
}

TEST(HeadlessTest, AScriptedTapGoesThroughTheWholeInputPath) {
  TempDir dir;
  // In canvas units: the first tap lands on pixel (270, 820), inside the button, the second on
  // (50, 50), away from it. Both fall within the run of 20 × 0.02 = 0.4 seconds.
  TestSupport::WriteFile(dir / "tap.json",
                         R"([{"at": 0.1, "tap": [540, 1640]}, {"at": 0.2, "tap": [100, 100]}])");
  auto shot = dir / "tap.png";
  auto r = RunGame(dir, "--fixed-dt 0.02 --frames 20 --script '" + (dir / "tap.json").string() +
                            "' --screenshot '" + shot.string() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  PixelImage img = Platform::Engine::LoadPng(shot.string());
  // Stops here if there is no image, before any pixel is read.
  ASSERT_FALSE(img.Empty());
  ExpectColor(img, 160, 790, Platform::Engine::Demo::kButtonPressedColor, "the button reacted to the tap");
}

TEST(HeadlessTest, BadOptionsAreRefusedBeforeTheRun) {
  TempDir dir;
  TestSupport::WriteFile(dir / "bad.json", R"([{"at": 0, "tap": [1, 2]}, {"at": 1, "swipe": [1, 2]}])");
  struct Case {
    std::string args;
    std::string mentions;
  };
  const Case cases[] = {
      {"--script '" + (dir / "bad.json").string() + "'", "script entry 1"},
      {"--script '" + (dir / "missing.json").string() + "'", "can not read"},
      {"--size 540by960", "--size"},
      {"--fixed-dt -1", "--fixed-dt"},
      {"--screenshot 'x.png@zero'", "--screenshot"},
      {"--start-at nowhere",
       "--start-at 'nowhere': expected consent, update, update-fetched, first-scene or startup-done"},
      {"--start-within 0", "--start-within"},
      {"--script /dev/zero", "/dev/zero: can not read the file: expected a regular file"},
      {"--script '" + (dir / "fifo").string() + "'", "fifo: can not read the file: expected a regular file"},
  };
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    auto r = RunGame(dir, c.args + " --frames 1");
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace

// The game's own player taps the cells it means on a tall phone and a tablet as on the reference
// shape: each run pops groups, so its saved match has points.
TEST(HeadlessTest, AutoplayPopsGroupsOnEveryScreenShape) {
  for (const char* size : {"270x480", "270x585", "360x480"}) {
    TempDir dir;
    const auto run = TestSupport::RunShell(
        "'" + TestSupport::GameBinary().string() + "' --data-dir '" + dir.Path().string() +
            "' --headless --dev --scene MainGame --autoplay greedy --seed 3 --fixed-dt 0.05 --frames 200 "
            "--size " +
            size,
        dir / "output.txt");
    ASSERT_EQ(run.code, 0) << size << "\n" << run.output;
    const std::string saved = TestSupport::ReadFile(dir / "SaveGame.data");
    const auto at = saved.find("\"score\":");
    ASSERT_NE(at, std::string::npos) << size << ": " << saved.substr(0, 200);
    EXPECT_GT(std::stoi(saved.substr(at + 8)), 0) << size << ": no group was popped";
  }
}
