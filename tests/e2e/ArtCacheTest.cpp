#include <gtest/gtest.h>

#include <string>

#include "platform/art/ArtCache.h"
#include "platform/engine/Components.h"
#include "platform/fs/FileSystem.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using TestSupport::TempDir;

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

// Through the start-up scene, the first frame shows only the start-up's own shapes and labels: those
// of the first scene after it are stored once it is shown, so the next launch reads them too. A launch
// that shows what the one before it showed (the first one's coins differ) has nothing to add.
TEST(ArtCacheTest, TheFullStartUpStoresTheShapesAndLabelsOfTheFirstSceneItShows) {
  TempDir dir;
  TestSupport::GiveConsent(dir / "data");
  const auto file = Platform::Art::ArtCache::FileIn(dir / "data");
  auto run = [&] {
    const auto r = TestSupport::RunShell(
        "'" + TestSupport::GameBinary().string() + "' --data-dir '" + (dir / "data").string() +
            "' --headless --fixed-dt 0.02 --size 540x960 --seed 7 --start-at first-scene --frames 2",
        dir / "output.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("First scene MainMenu shown"), std::string::npos) << r.output;
    return std::make_pair(r.output, TestSupport::ReadFile(file));
  };
  const auto [firstOutput, first] = run();
  EXPECT_NE(first.find("hud/gear"), std::string::npos) << "no shape of the menu in the art cache";
  EXPECT_NE(first.find("label|"), std::string::npos) << "no label in the art cache";
  const auto [secondOutput, second] = run();
  EXPECT_NE(secondOutput.find("images read"), std::string::npos) << secondOutput;
  const auto [thirdOutput, third] = run();
  EXPECT_NE(thirdOutput.find("images read"), std::string::npos) << thirdOutput;
  EXPECT_TRUE(third == second) << "a launch showing the same wrote the art cache again";
}

// Under a file-size limit smaller than the art cache, its write fails as any write may: the game
// still starts, says so, and leaves no partial file; a launch without the limit writes it.
TEST(ArtCacheTest, AFileSizeLimitBelowTheCacheFailsItsWriteAndTheGameGoesOn) {
  TempDir dir;
  TestSupport::GiveConsent(dir / "data");
  const auto file = Platform::Art::ArtCache::FileIn(dir / "data");
  auto run = [&](const std::string& limit) {
    return TestSupport::RunShell(limit + "exec '" + TestSupport::GameBinary().string() + "' --data-dir '" +
                                     (dir / "data").string() +
                                     "' --headless --fixed-dt 0.02 --size 540x960 --seed 7 --start-at "
                                     "first-scene --frames 2",
                                 dir / "output.txt");
  };
  // In blocks of 1024 bytes: room for the log and the records, not for the pictures.
  const auto limited = run("ulimit -f 512; ");
  ASSERT_EQ(limited.code, 0) << limited.output;
  EXPECT_NE(limited.output.find("First scene MainMenu shown"), std::string::npos) << limited.output;
  EXPECT_NE(limited.output.find("art.bin cannot be written"), std::string::npos) << limited.output;
  EXPECT_TRUE(Platform::ListFiles(file.parent_path()).empty()) << "a part of the cache is left";

  const auto free = run("");
  ASSERT_EQ(free.code, 0) << free.output;
  EXPECT_NE(free.output.find("the art is drawn"), std::string::npos) << free.output;
  const auto next = run("");
  ASSERT_EQ(next.code, 0) << next.output;
  EXPECT_NE(next.output.find("images read"), std::string::npos) << next.output;
}

}  // namespace
