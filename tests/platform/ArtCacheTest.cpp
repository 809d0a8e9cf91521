#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/art/ArtCache.h"
#include "platform/art/ArtConfig.h"
#include "platform/art/UiArt.h"
#include "platform/fs/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;
using namespace Platform::Art;

namespace {

constexpr const char* kKey = "tessel 1, screen 540x960";

// A few images of odd sizes with every byte value, and one drawn as the game draws.
std::vector<ArtImage> Sample() {
  std::vector<ArtImage> images;
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 7}, std::pair{33, 2}}) {
    auto image = std::make_shared<PixelImage>(w, h);
    for (std::size_t i = 0; i < image->rgba.size(); ++i)
      image->rgba[i] = static_cast<std::uint8_t>(i * 37 + w);
    images.push_back({"test/" + std::to_string(w) + "x" + std::to_string(h), image});
  }
  const auto ui =
      GenerateUi(LoadUiArtParams(TestSupport::SourceDir() / "assets/config/ui_art.json"), 0.25f, 2);
  images.push_back(ui.Get("coin"));
  // Names are not bounded by a few hundred bytes: a label's key holds its whole text.
  images.push_back({"test/long " + std::string(3000, 'n'), images[0].pixels});
  return images;
}

// Exactly the sample's images.
ArtCache::Expected SampleExpected() {
  ArtCache::Expected expected;
  for (const auto& image : Sample()) expected.drawn[image.name] = {image.Width(), image.Height()};
  return expected;
}

void ExpectSame(const std::vector<ArtImage>& a, const std::vector<ArtImage>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].kind, b[i].kind) << a[i].name;
    EXPECT_EQ(a[i].numbers, b[i].numbers) << a[i].name;
    EXPECT_EQ(a[i].Width(), b[i].Width()) << a[i].name;
    EXPECT_EQ(a[i].Height(), b[i].Height()) << a[i].name;
    EXPECT_EQ(a[i].pixels->rgba, b[i].pixels->rgba) << a[i].name;
  }
}

std::string Bytes(const std::filesystem::path& file) { return TestSupport::ReadFile(file); }

}  // namespace

TEST(ArtCacheTest, ImagesComeBackAsStoredUnderTheirKey) {
  TestSupport::TempDir dir;
  const auto file = ArtCache::FileIn(dir.Path());
  EXPECT_EQ(file, dir.Path() / "Cache" / "art" / "art.bin");
  const auto images = Sample();
  ASSERT_TRUE(ArtCache::Store(file, kKey, images));
  auto loaded = ArtCache::Load(file, kKey, SampleExpected());
  ASSERT_TRUE(loaded);
  ExpectSame(images, *loaded);

  // A second store replaces the file whole, leaving no temporary beside it.
  ASSERT_TRUE(ArtCache::Store(file, kKey, {images[1]}));
  loaded = ArtCache::Load(file, kKey, SampleExpected());
  ASSERT_TRUE(loaded);
  ExpectSame({images[1]}, *loaded);
  EXPECT_EQ(ListFiles(file.parent_path()), std::vector<std::string>{"art.bin"});
}

TEST(ArtCacheTest, AnyFileThatIsNotExactlyThisArtIsIgnoredWithAnInfoLine) {
  TestSupport::TempDir dir;
  const auto file = ArtCache::FileIn(dir.Path());
  ASSERT_TRUE(ArtCache::Store(file, kKey, Sample()));
  const std::string good = Bytes(file);
  const std::size_t header = good.find("test/1x1");
  ASSERT_NE(header, std::string::npos);

  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    std::string key = kKey;
    // The reason logged, where it matters: a torn file must never pass for one of another key.
    const char* reason = nullptr;
  };
  const std::vector<Case> cases{
      {"another key", [](std::string b) { return b; }, "tessel 1, screen 1080x1920",
       "drawn for something else"},
      {"cut in the key", [](std::string b) { return b.substr(0, 20); }, kKey, "cut short"},
      {"a longer key", [](std::string b) { return b; }, std::string(kKey) + " "},
      {"no file", nullptr},
      {"empty", [](std::string) { return std::string(); }},
      {"not ours", [](std::string b) { return std::string(b.size(), 'x'); }},
      {"a pixel changed", [](std::string b) { return b[b.size() / 2] ^= 1, b; }},
      {"the checksum changed", [](std::string b) { return b.back() ^= 0x40, b; }},
      {"a name changed", [header](std::string b) { return b[header] = 'b', b; }},
      {"a width grown", [header](std::string b) { return b[header + 8] = 2, b; }},
      {"more numbers than a picture has", [header](std::string b) { return b[header + 8 + 8] = 0x7f, b; },
       kKey, "damaged header"},
      {"an unknown kind", [header](std::string b) { return b[header - 5] = 7, b; }, kKey, "damaged header"},
      {"the last byte cut", [](std::string b) { return b.substr(0, b.size() - 1); }},
      {"cut in the pixels", [](std::string b) { return b.substr(0, b.size() / 2); }},
      {"cut in the header", [header](std::string b) { return b.substr(0, header + 3); }},
      {"a byte added", [](std::string b) { return b + '\0'; }},
      {"another format version", [](std::string b) { return b[8] = 3, b; }, kKey, "another format"},
      {"the format before, names holding numbers", [](std::string b) { return b[8] = 1, b; }, kKey,
       "another format"},
  };
  for (const auto& c : cases) {
    if (c.damage)
      TestSupport::WriteFile(file, c.damage(good));
    else
      std::filesystem::remove(file);
    TestSupport::LogCapture log;
    EXPECT_FALSE(ArtCache::Load(file, c.key, SampleExpected())) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Info, "the art is drawn"), 1) << c.what;
    if (c.reason) {
      EXPECT_TRUE(log.Contains(c.reason)) << c.what;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << c.what;
  }
  TestSupport::WriteFile(file, good);
  EXPECT_TRUE(ArtCache::Load(file, kKey, SampleExpected()));
}

// The checksum is no secret: a file written with the right key and checksum is still only read when
// each image is one the configuration makes, at its size, and each kept picture one its code makes.
TEST(ArtCacheTest, AWellFormedFileOfImagesThatTheArtDoesNotMakeIsIgnored) {
  TestSupport::TempDir dir;
  const auto file = ArtCache::FileIn(dir.Path());
  const auto sample = Sample();
  auto picture = [](int w, int h) { return std::make_shared<PixelImage>(w, h); };
  ArtCache::Expected expected = SampleExpected();
  std::vector<std::string> asked;
  expected.kept.emplace(ArtKind::Shape,
                        [&asked](std::string_view name, std::span<const float> numbers, ImageSize size) {
                          asked.push_back(std::string(name));
                          return name == "kept/good" && size == ImageSize{2, 3} && numbers.size() <= 1;
                        });
  auto kept = [&](const char* name, int w, int h, std::vector<float> numbers = {}) {
    return ArtImage{name, picture(w, h), ArtKind::Shape, std::move(numbers)};
  };
  auto with = [&](ArtImage extra) {
    auto images = sample;
    images.push_back(std::move(extra));
    return images;
  };
  auto resized = [&](std::size_t at, int w, int h) {
    auto images = sample;
    images[at].pixels = picture(w, h);
    return images;
  };
  struct Case {
    const char* what;
    std::vector<ArtImage> images;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"a drawn image of one pixel", resized(1, 1, 1), "test/3x7 is 1x1, not 3x7 as drawn"},
      {"a drawn image as wide as a file allows", resized(3, 16384, 1), "is 16384x1, not"},
      {"an image the art does not have", with({"ui/other", picture(4, 4)}), "none that this art has"},
      {"a drawn image with numbers", with({sample[0].name, sample[0].pixels, ArtKind::Drawn, {1}}),
       "none that this art has"},
      {"a kind the art keeps none of", with({"kept/good", picture(2, 3), ArtKind::LabelPiece}),
       "none that this art has"},
      {"a name twice", with(sample[0]), "an earlier one again"},
      {"a kept picture its code does not make", with(kept("kept/bad", 2, 3)),
       "no picture that its code makes"},
      {"a kept picture of another size", with(kept("kept/good", 3, 2)), "no picture that its code makes"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ArtCache::Store(file, kKey, c.images)) << c.what;
    TestSupport::LogCapture log;
    EXPECT_FALSE(ArtCache::Load(file, kKey, expected)) << c.what;
    EXPECT_TRUE(log.Contains(c.reason)) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Info, "the art is drawn"), 1) << c.what;
  }
  // One name with other numbers is another picture; the same numbers again are the same one.
  auto twice = with(kept("kept/good", 2, 3, {0}));
  twice.push_back(kept("kept/good", 2, 3, {1}));
  ASSERT_TRUE(ArtCache::Store(file, kKey, twice));
  asked.clear();
  const auto loaded = ArtCache::Load(file, kKey, expected);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), sample.size() + 2);
  EXPECT_EQ(loaded->back().kind, ArtKind::Shape);
  EXPECT_EQ(loaded->back().numbers, std::vector<float>{1});
  EXPECT_EQ(asked, (std::vector<std::string>{"kept/good", "kept/good"}))
      << "drawn images are checked by their size alone";
  twice.back().numbers = {0};
  ASSERT_TRUE(ArtCache::Store(file, kKey, twice));
  TestSupport::LogCapture log;
  EXPECT_FALSE(ArtCache::Load(file, kKey, expected));
  EXPECT_TRUE(log.Contains("an earlier one again"));
}

TEST(ArtCacheTest, AFileThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  TestSupport::TempDir dir;
  // A plain file named Cache makes it impossible to create the folder Cache/art, so the store
  // fails on any system and for any user.
  TestSupport::WriteFile(dir / "Cache", "a file where the folder should be");
  TestSupport::LogCapture log;
  EXPECT_FALSE(ArtCache::Store(ArtCache::FileIn(dir.Path()), kKey, Sample()));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  // An image without pixels fails the whole store, even though this folder can be written to.
  EXPECT_FALSE(ArtCache::Store(dir / "art.bin", kKey, {ArtImage{"empty", nullptr}}));
  EXPECT_FALSE(FileExists(dir / "art.bin"));
}

TEST(ArtCacheTest, DigestsTellTextsApart) {
  EXPECT_EQ(ArtCache::Digest("{\"a\": 1}"), ArtCache::Digest("{\"a\": 1}"));
  EXPECT_NE(ArtCache::Digest("{\"a\": 1}"), ArtCache::Digest("{\"a\": 2}"));
  EXPECT_NE(ArtCache::Digest(std::string(40, 'a')), ArtCache::Digest(std::string(41, 'a')));
  EXPECT_EQ(ArtCache::Digest("").size(), 16u);
}
