#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "compose/GameScenes.h"
#include "platform/art/ArtCache.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/HudShapes.h"

using namespace Tessel;
namespace Art = Platform::Art;

namespace {

constexpr Platform::Vector2 kScreen{270, 480};

std::filesystem::path Config() { return TestSupport::SourceDir() / "assets" / "config"; }

// Every picture the scenes are built from at start-up, by name.
std::vector<Art::ArtImage> Pictures(const GameScenes::SceneAssets& a) {
  std::vector<Art::ArtImage> out = a.ui->images;
  for (const auto& color : a.tiles->CurrentConfig("").spriteConfigs) {
    out.insert(out.end(), color.sprs.begin(), color.sprs.end());
    out.push_back(color.selectedSpr);
  }
  for (const auto& combo : a.comboTextConfigs)
    out.insert(out.end(), combo.sprites.begin(), combo.sprites.end());
  out.insert(out.end(), a.tiles->explosionParticle.images.begin(), a.tiles->explosionParticle.images.end());
  return out;
}

void ExpectSamePictures(const GameScenes::SceneAssets& a, const GameScenes::SceneAssets& b) {
  const auto pa = Pictures(a), pb = Pictures(b);
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].name, pb[i].name);
    ASSERT_FALSE(pa[i].Empty()) << pa[i].name;
    ASSERT_FALSE(pb[i].Empty()) << pb[i].name;
    EXPECT_EQ(pa[i].Width(), pb[i].Width()) << pa[i].name;
    EXPECT_TRUE(pa[i].pixels->rgba == pb[i].pixels->rgba) << pa[i].name;
  }
  EXPECT_EQ(a.tilePixelsPerUnit, b.tilePixelsPerUnit);
  ASSERT_EQ(a.comboTextConfigs.size(), b.comboTextConfigs.size());
  for (std::size_t i = 0; i < a.comboTextConfigs.size(); ++i) {
    EXPECT_EQ(a.comboTextConfigs[i].text, b.comboTextConfigs[i].text);
    EXPECT_EQ(a.comboTextConfigs[i].min, b.comboTextConfigs[i].min);
  }
  const auto& ca = a.tiles->CurrentConfig("").spriteConfigs;
  const auto& cb = b.tiles->CurrentConfig("").spriteConfigs;
  ASSERT_EQ(ca.size(), cb.size());
  for (std::size_t i = 0; i < ca.size(); ++i) {
    EXPECT_EQ(ca[i].name, cb[i].name);
    EXPECT_EQ(ca[i].explosionMat.color.r, cb[i].explosionMat.color.r);
  }
}

// Drawn without a cache, as before there was one.
const GameScenes::SceneAssets& Fresh() {
  // A function-local static, so the art is drawn once, on first use, and shared by the cases.
  static const GameScenes::SceneAssets assets = GameScenes::LoadAssets(Config(), kScreen);
  return assets;
}

// The art drawn once into a cache file; its bytes, to put back before each case.
struct Cached {
  // Must stay declared before file, which is built from its path: members are initialised in
  // declaration order.
  TestSupport::TempDir dir;
  std::filesystem::path file = Art::ArtCache::FileIn(dir.Path());
  std::string bytes;
  Cached() {
    auto drawn = GameScenes::LoadAssets(Config(), kScreen, file);
    // The directory is new, so this load has to draw. The guard below avoids calling an empty
    // std::function, which would throw.
    EXPECT_TRUE(drawn.storeArt);
    if (drawn.storeArt) drawn.storeArt();
    bytes = TestSupport::ReadFile(file);
  }
};

}  // namespace

TEST(ArtCacheAssetsTest, ALaunchAfterTheFirstReadsTheSamePicturesFromTheCache) {
  Cached cached;
  ASSERT_FALSE(cached.bytes.empty());
  TestSupport::LogCapture log;
  const auto read = GameScenes::LoadAssets(Config(), kScreen, cached.file);
  EXPECT_TRUE(log.Contains("images read"));
  ASSERT_TRUE(read.storeArt);
  read.storeArt();
  EXPECT_EQ(TestSupport::ReadFile(cached.file), cached.bytes)
      << "a hit with no new shapes has nothing to write";
  ExpectSamePictures(Fresh(), read);
  // The other themes are drawn when they are first shown, as without a cache.
  EXPECT_TRUE(read.tiles->themeConfigs.Drawn(0));
  EXPECT_FALSE(read.tiles->themeConfigs.Drawn(1));
  EXPECT_EQ(read.tiles->themeConfigs[1].id, "gems");
  EXPECT_EQ(read.tiles->themeConfigs[1].spriteConfigs.front().sprs.front().Width(),
            Fresh().tiles->themeConfigs[1].spriteConfigs.front().sprs.front().Width());
}

// The interface shapes drawn before the store are what the next launch reads instead of drawing them,
// byte for byte; a shape first drawn after a hit joins the file at the next store.
TEST(ArtCacheAssetsTest, TheInterfaceShapesDrawnBeforeTheStoreAreReadBackAsDrawn) {
  const HudShapes::Style s = HudShapes::ButtonFace();
  auto draw = [&] {
    return std::vector<Platform::PixelImage>{HudShapes::RoundedRect(401, 100, 30, s).image,
                                             HudShapes::Circle(72, s), HudShapes::Gear(96, 8, s),
                                             HudShapes::Pointer(76, 62, true, s.border)};
  };
  HudShapes::ClearCache();
  const auto fresh = draw();
  Cached cached;
  HudShapes::ClearCache();
  auto read = GameScenes::LoadAssets(Config(), kScreen, cached.file);
  ASSERT_EQ(HudShapes::Kept().size(), fresh.size());
  const auto again = draw();
  EXPECT_EQ(HudShapes::Kept().size(), fresh.size()) << "a shape was kept under another name than it was read";
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(again[i].width, fresh[i].width) << i;
    EXPECT_EQ(again[i].height, fresh[i].height) << i;
    EXPECT_TRUE(again[i].rgba == fresh[i].rgba) << i;
  }

  (void)HudShapes::RoundedRect(200, 80, 40, s);
  read.storeArt();
  HudShapes::ClearCache();
  (void)GameScenes::LoadAssets(Config(), kScreen, cached.file);
  EXPECT_EQ(HudShapes::Kept().size(), fresh.size() + 1);
  HudShapes::ClearCache();
}

TEST(ArtCacheAssetsTest, ABadCacheFileFallsBackToDrawingAndIsWrittenAgain) {
  Cached cached;
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  // Each entry replaces the whole file, so no case depends on what the one before it left.
  const std::vector<Case> cases{
      {"another key",
       [&] { Art::ArtCache::Store(cached.file, "tessel 0.0.1", {Fresh().ui->images.front()}); }},
      {"corrupt bytes",
       [&] {
         auto b = cached.bytes;
         // Complementing changes a byte whatever its value, so all 64 are certain to differ.
         for (std::size_t i = b.size() / 3; i < b.size() / 3 + 64; ++i) b[i] = static_cast<char>(~b[i]);
         TestSupport::WriteFile(cached.file, b);
       }},
      {"truncated",
       [&] { TestSupport::WriteFile(cached.file, cached.bytes.substr(0, cached.bytes.size() - 100)); }},
  };
  for (const auto& c : cases) {
    c.make();
    TestSupport::LogCapture log;
    auto drawn = GameScenes::LoadAssets(Config(), kScreen, cached.file);
    EXPECT_EQ(log.Count(Platform::LogLevel::Info, "the art is drawn"), 1) << c.what;
    ExpectSamePictures(Fresh(), drawn);
    ASSERT_TRUE(drawn.storeArt) << c.what;
    drawn.storeArt();
    // Drawing and storing again must give identical bytes, so nothing that varies between runs may
    // enter the file.
    EXPECT_EQ(TestSupport::ReadFile(cached.file), cached.bytes) << c.what;
  }
}

TEST(ArtCacheAssetsTest, AChangedArtConfigurationOrScreenIsAnotherKey) {
  Cached cached;
  TestSupport::TempDir config;
  std::filesystem::copy(Config(), config.Path(), std::filesystem::copy_options::recursive);
  // One colour of the interface art a shade different.
  auto text = TestSupport::ReadFile(config / "ui_art.json");
  const auto at = text.find('#');
  ASSERT_NE(at, std::string::npos);
  // Picks 1 for a 0 and 0 for anything else, so the digit always changes and stays valid hex.
  text[at + 1] = text[at + 1] == '0' ? '1' : '0';
  TestSupport::WriteFile(config / "ui_art.json", text);
  TestSupport::LogCapture log;
  // Neither load calls storeArt, so both are measured against the same untouched file, which gives
  // the count of 2 below.
  EXPECT_TRUE(GameScenes::LoadAssets(config.Path(), kScreen, cached.file).storeArt) << "ui_art.json";
  EXPECT_TRUE(GameScenes::LoadAssets(Config(), {kScreen.x + 2, kScreen.y}, cached.file).storeArt) << "screen";
  EXPECT_EQ(log.Count(Platform::LogLevel::Info, "drawn for something else"), 2);
}
