/*
 * Launches the game twice on one data folder: the first run must report drawing its art, the
 * second reading images, and both screenshots must be equal in every pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Components.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using TestSupport::TempDir;

// Seed, time step and size are fixed so that two runs give comparable frames. The data folder is
// the same for every call with one dir, which lets the second launch find what the first left.
TestSupport::RunResult RunMatch(const TempDir& dir, const std::string& shot) {
  return TestSupport::RunShell(
      "'" + TestSupport::GameBinary().string() + "' --data-dir '" + (dir / "data").string() +
          "' --headless --fixed-dt 0.0166667 --size 540x960 --seed 7 --dev --scene MainGame "
          "--frames 2 --screenshot '" +
          (dir / shot).string() + "'",
      dir / "output.txt");
}

TEST(ArtCacheTest, TheSecondLaunchReadsTheArtAndShowsTheSameFrame) {
  TempDir dir;
  const auto first = RunMatch(dir, "first.png");
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("the art is drawn"), std::string::npos) << first.output;
  const auto second = RunMatch(dir, "second.png");
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("images read"), std::string::npos) << second.output;
  const auto a = Platform::Engine::LoadPng((dir / "first.png").string());
  const auto b = Platform::Engine::LoadPng((dir / "second.png").string());
  ASSERT_EQ(a.width, 540);
  ASSERT_EQ(b.height, 960);
  EXPECT_TRUE(a.rgba == b.rgba) << "the frames differ";
}

}  // namespace
