#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <span>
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

// Integers of a file's header, little-endian.
std::uint64_t Number(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t v = 0;
  for (int i = 0; i < size && at + i < bytes.size(); ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// Expects whatever the file's header lists, so that a test can see what a file holds: after the
// magic, version and key, per picture its kind, name, width, height and numbers.
Platform::Art::ArtCache::Expected Anything(const std::string& bytes) {
  namespace Art = Platform::Art;
  Art::ArtCache::Expected anything;
  for (auto kind : {Art::ArtKind::Shape, Art::ArtKind::LabelPiece})
    anything.kept.emplace(kind,
                          [](std::string_view, std::span<const float>, Art::ImageSize) { return true; });
  std::size_t at = 12 + 4 + Number(bytes, 12, 4);
  const auto count = Number(bytes, at, 4);
  at += 4;
  for (std::uint64_t i = 0; i < count && at < bytes.size(); ++i) {
    const auto kind = Number(bytes, at, 1), length = Number(bytes, at + 1, 4);
    const std::string name = bytes.substr(at + 5, length);
    at += 5 + length;
    const auto w = Number(bytes, at, 4), h = Number(bytes, at + 4, 4), numbers = Number(bytes, at + 8, 1);
    at += 9 + 4 * numbers;
    if (kind == 0) anything.drawn[name] = {static_cast<int>(w), static_cast<int>(h)};
  }
  return anything;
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
  const auto stored = Art::ArtCache::Load(file, key, Anything(good));
  ASSERT_TRUE(stored) << key;
  const auto label = std::find_if(stored->begin(), stored->end(), [](const Art::ArtImage& image) {
    return image.kind == Art::ArtKind::LabelPiece && image.numbers.size() > 2 && image.numbers[1] == 1;
  });
  ASSERT_NE(label, stored->end()) << "no label of one piece in the art cache";
  const auto at = static_cast<std::size_t>(label - stored->begin());
  auto renumbered = [&](std::size_t number, float to) {
    auto images = *stored;
    images[at].numbers[number] = to;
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
      {"a label of 2^31 pieces", renumbered(1, 2147483648.f)},
      {"a label piece at NaN", renumbered(2, std::numeric_limits<float>::quiet_NaN())},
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

  // A file an older game wrote, in the format before this one, is drawn again and replaced.
  std::string older = good;
  older[8] = 1;
  TestSupport::WriteFile(file, older);
  const auto run = RunMatch(dir, "again.png");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("another format; the art is drawn"), std::string::npos) << run.output;
  EXPECT_TRUE(TestSupport::ReadFile(file) == good) << "the older file is not replaced as drawn";
}

// The file's identity on disk: a write (a new file renamed over the old) changes it.
std::pair<std::uintmax_t, std::string> Written(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {static_cast<std::uintmax_t>(st.st_ino), TestSupport::ReadFile(file)};
}

// Through the start-up scene, the first frame shows only the start-up's own shapes and labels: those
// of the first scene after it are stored once it is shown, so the next launch reads them too. The file
// keeps what each scene kept, so that when the first scene alternates (a match one launch, the menu the
// next) a launch that shows nothing new writes nothing.
TEST(ArtCacheTest, TheFileKeepsTheShapesAndLabelsOfEveryFirstSceneAndALaunchWithNothingNewWritesNothing) {
  namespace Art = Platform::Art;
  TempDir dir;
  TestSupport::GiveConsent(dir / "data");
  const auto file = Art::ArtCache::FileIn(dir / "data");
  auto run = [&](const std::string& scene) {
    const auto r = TestSupport::RunShell(
        "'" + TestSupport::GameBinary().string() + "' --data-dir '" + (dir / "data").string() +
            "' --headless --fixed-dt 0.02 --size 540x960 --seed 7 --start-at first-scene --frames 2" +
            (scene.empty() ? "" : " --dev --scene " + scene),
        dir / "output.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    return r.output;
  };
  const auto menu = run("");
  EXPECT_NE(menu.find("First scene MainMenu shown"), std::string::npos) << menu;
  const auto afterMenu = Written(file);
  EXPECT_NE(afterMenu.second.find("hud/gear"), std::string::npos) << "no shape of the menu in the art cache";
  const auto key = StoredKey(afterMenu.second);
  auto labels = [&] {
    const auto images = Art::ArtCache::Load(file, key, Anything(TestSupport::ReadFile(file)));
    std::set<std::string> names;
    for (const auto& image : images.value_or(std::vector<Art::ArtImage>{}))
      if (image.kind == Art::ArtKind::LabelPiece) names.insert(image.name);
    return names;
  };
  const auto menuLabels = labels();
  EXPECT_FALSE(menuLabels.empty()) << "no label in the art cache";

  const auto game = run("MainGame");
  EXPECT_NE(game.find("images read"), std::string::npos) << game;
  const auto afterGame = Written(file);
  const auto bothLabels = labels();
  EXPECT_GT(bothLabels.size(), menuLabels.size()) << "the match added no label";
  EXPECT_TRUE(std::includes(bothLabels.begin(), bothLabels.end(), menuLabels.begin(), menuLabels.end()))
      << "the match's launch lost the menu's labels";

  for (const std::string scene : {"", "MainGame", ""}) {
    const auto output = run(scene);
    EXPECT_NE(output.find("images read"), std::string::npos) << output;
    EXPECT_TRUE(Written(file) == afterGame) << "a launch showing nothing new wrote the art cache";
  }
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
