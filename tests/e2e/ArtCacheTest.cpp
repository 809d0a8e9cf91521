#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The key a cache file was stored under: after the magic and the format version, its length and text.
std::string StoredKey(const std::string& bytes) {
  if (bytes.size() < 16) return {};
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[12 + i])) << (8 * i);
  return bytes.substr(16, length);
}

// The checksum is no secret, so a cache can be rewritten with the right key and checksum. One whose
// images the art could not have made is drawn again, shown as drawn and written again, whole.
TEST(ArtCacheTest, ACraftedCacheWithTheRightKeyAndChecksumIsDrawnAgainAndWrittenAgain) {
  namespace Art = Platform::Art;
  TempDir dir;
  const auto file = Art::ArtCache::FileIn(dir / "data");
  // The first run leaves its match saved, and a resumed match shows fewer labels than a new one: the
  // runs below all resume it, so the file to match is the one a resumed run draws.
  const auto started = RunMatch(dir, "new.png");
  ASSERT_EQ(started.code, 0) << started.output;
  ASSERT_TRUE(Platform::DeleteFile(file));
  const auto first = RunMatch(dir, "first.png");
  ASSERT_EQ(first.code, 0) << first.output;
  const std::string good = TestSupport::ReadFile(file);
  const std::string key = StoredKey(good);
  Art::ArtCache::Expected anything;
  anything.kept.emplace_back("", [](std::string_view, Art::ImageSize) { return true; });
  const auto stored = Art::ArtCache::Load(file, key, anything);
  ASSERT_TRUE(stored) << key;
  const auto label = std::find_if(stored->begin(), stored->end(), [](const Art::ArtImage& image) {
    return image.name.starts_with("label|0|1|");
  });
  ASSERT_NE(label, stored->end()) << "no label of one piece in the art cache";
  const auto at = static_cast<std::size_t>(label - stored->begin());
  auto renamed = [&](const std::string& from, const std::string& to) {
    auto images = *stored;
    images[at].name.replace(images[at].name.find(from), from.size(), to);
    return images;
  };
  auto resized = [&](const std::string& name, int w, int h) {
    auto images = *stored;
    for (auto& image : images)
      if (image.name == name) image.pixels = std::make_shared<Platform::PixelImage>(w, h);
    return images;
  };
  struct Case {
    const char* what;
    std::vector<Art::ArtImage> images;
  };
  const Case cases[] = {
      {"a label of 2^31 pieces", renamed("label|0|1|", "label|0|2147483647|")},
      {"a label piece at NaN", renamed("label|0|1|00000000|", "label|0|1|7fc00000|")},
      {"a tile of one pixel", resized("cats/red/0", 1, 1)},
      {"a panel of 16384 x 1", resized("ui/panel", 16384, 1)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Art::ArtCache::Store(file, key, c.images)) << c.what;
    const auto run = RunMatch(dir, "again.png");
    EXPECT_EQ(run.code, 0) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find("the art is drawn"), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_TRUE(TestSupport::ReadFile(file) == good) << c.what << ": the cache is not written again as drawn";
    const auto a = Platform::Engine::LoadPng((dir / "first.png").string());
    const auto b = Platform::Engine::LoadPng((dir / "again.png").string());
    EXPECT_TRUE(!a.Empty() && a.rgba == b.rgba) << c.what << ": the frame differs from the drawn one";
  }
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
