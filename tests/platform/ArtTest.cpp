/*
 * Checks the drawn art from the settings files to the exported PNGs: the tile themes, the
 * interface pictures, the canvas that paints them and the parser that reads their parameters. Many
 * tests look at one shared set of shipped art, while those that change parameters or watch when
 * drawing happens build small sets of their own. Pictures are compared through helpers that reduce
 * them to a hash, a coverage mask or the overlap of two masks. The canvas tests use shapes and
 * colours simple enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "platform/art/ArtConfig.h"
#include "platform/art/ArtExport.h"
#include "platform/art/Png.h"
#include "platform/art/Raster.h"
#include "platform/art/TileArt.h"
#include "platform/art/UiArt.h"
#include "support/TempDir.h"

using namespace Platform;
using namespace Platform::Art;

namespace {

std::filesystem::path ConfigDir() { return TestSupport::SourceDir() / "assets/config"; }

// Drawn once at half scale: every test reads the same shipped art.
const GeneratedArt& Shipped() {
  // Built on the first call and kept for the whole run. Its themes are still drawn as they are
  // reached, so what is drawn here depends on which tests ran before.
  static const GeneratedArt art = GenerateArt(LoadTileArtParams(ConfigDir() / "tile_themes.json"),
                                              LoadUiArtParams(ConfigDir() / "ui_art.json"), 0.5f);
  return art;
}

// One flag per pixel, row by row. Alpha must exceed 128, so a rim pixel covered by half or less
// counts as outside.
std::vector<bool> Mask(const PixelImage& img) {
  std::vector<bool> m(static_cast<std::size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      m[static_cast<std::size_t>(y) * img.width + x] = img.At(x, y)[3] > 128;
  return m;
}

// Hashes the raw pixel bytes, including the colour of clear pixels, but not the width or height:
// it suits pictures of one size.
std::size_t Hash(const PixelImage& img) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(img.rgba.data()), img.rgba.size()));
}

// Pixels set in both masks divided by pixels set in either: 45 shared out of 50 gives 0.9. Two
// empty masks count as equal, which also avoids dividing by zero. Both masks must have the same
// size, since a's length bounds the reads from b.
float Overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
  return either ? static_cast<float>(both) / either : 1;
}

}  // namespace

TEST(ArtTilesTest, ThemesInChooserOrderWithFiveColoursOfFiveDistinctVariants) {
  const auto& tiles = Shipped().tiles;
  ASSERT_EQ(tiles.themeConfigs.size(), 3u);
  EXPECT_EQ(tiles.themeConfigs[0].id, "cats");
  EXPECT_EQ(tiles.themeConfigs[1].id, "gems");
  EXPECT_EQ(tiles.themeConfigs[2].id, "contrast");
  for (const auto& theme : tiles.themeConfigs) {
    ASSERT_EQ(theme.spriteConfigs.size(), 5u) << theme.id;
    // Starts afresh for each theme, so pictures must differ within a theme but are not compared
    // across themes.
    std::set<std::size_t> images;
    std::set<std::tuple<float, float, float>> explosions;
    for (const auto& color : theme.spriteConfigs) {
      ASSERT_EQ(color.sprs.size(), 5u) << theme.id << " " << color.name;
      for (const auto& s : color.sprs) {
        ASSERT_FALSE(s.Empty());
        // The shared art is at scale 0.5, so 56 means 112 pixels at full scale; the size test
        // below finds 224 at scale 2.
        EXPECT_EQ(s.Width(), 56);
        const PixelImage& p = *s.pixels;
        EXPECT_EQ(p.At(0, 0)[3], 0) << s.name << ": the corner stays clear";
        EXPECT_EQ(p.At(p.width / 2, p.height / 2)[3], 255) << s.name << ": the middle is solid";
        images.insert(Hash(p));
      }
      ASSERT_FALSE(color.selectedSpr.Empty()) << color.name;
      // Looked up before it is inserted, so a match means the overlay repeats a tile or an earlier
      // overlay of this theme.
      EXPECT_FALSE(images.count(Hash(*color.selectedSpr.pixels))) << color.name;
      images.insert(Hash(*color.selectedSpr.pixels));
      const Color& e = color.explosionMat.color;
      EXPECT_GT(e.a, 0.f);
      // Alpha is left out, so colours that differ in opacity alone would count as one.
      explosions.insert({e.r, e.g, e.b});
    }
    // A set drops duplicates: a single repeated picture would leave 29.
    EXPECT_EQ(images.size(), 30u) << theme.id << ": 25 variants and 5 overlays, all different";
    EXPECT_EQ(explosions.size(), 5u) << theme.id;
  }
}

TEST(ArtTilesTest, ColoursOfATheme_DifferInShape) {
  // Compares each pair of colours once, 10 pairs per theme, with the first variant standing for
  // its colour. Masks ignore colour, so a pass means the tiles can be told apart by outline alone.
  for (const auto& theme : Shipped().tiles.themeConfigs)
    for (int a = 0; a < 5; ++a)
      for (int b = a + 1; b < 5; ++b) {
        float overlap = Overlap(Mask(*theme.spriteConfigs[a].sprs[0].pixels),
                                Mask(*theme.spriteConfigs[b].sprs[0].pixels));
        EXPECT_LT(overlap, 0.9f) << theme.id << " colours " << a << " and " << b << " share their outline";
      }
}

TEST(ArtTilesTest, OverlayGlowsInItsColoursTint) {
  // The frame's outer glow is tinted by the colour, so the five overlays differ at the same spot.
  const auto& cats = Shipped().tiles.themeConfigs[0];
  std::set<int> edges;
  for (const auto& c : cats.spriteConfigs) {
    const PixelImage& o = *c.selectedSpr.pixels;
    // Row 1 in the middle column lies just inside the top edge, where the outer glow is.
    const auto* p = o.At(o.width / 2, 1);
    // Packs the three channels into one number, so that the set counts distinct colours: (255,
    // 128, 0) becomes 0xFF8000.
    edges.insert(p[0] << 16 | p[1] << 8 | p[2]);
    EXPECT_LT(o.At(o.width / 2, o.height / 2)[3], 128) << "the overlay leaves the tile visible";
  }
  EXPECT_EQ(edges.size(), 5u);
}

TEST(ArtTilesTest, ThemeAndSpriteLookup) {
  const auto& tiles = Shipped().tiles;
  EXPECT_EQ(tiles.CurrentConfig("gems").id, "gems");
  EXPECT_EQ(tiles.CurrentConfig("contrast").id, "contrast");
  EXPECT_EQ(tiles.CurrentConfig("GEMS").id, "cats") << "ids compare exactly; no match shows the first theme";
  EXPECT_EQ(tiles.CurrentConfig("").id, "cats");

  // A copy, so that cutting its list short leaves the shared art whole for the other tests.
  TileSpriteConfig three = tiles.themeConfigs[0].spriteConfigs[0];
  three.sprs.resize(3);
  EXPECT_EQ(three.GetSprite(2).name, three.sprs[2].name);
  // An index past the end falls back to the first sprite and does not wrap: 7 modulo 3 would give
  // sprite 1. The next line tries 3, the first index out of range.
  EXPECT_EQ(three.GetSprite(7).name, three.sprs[0].name);
  EXPECT_EQ(three.GetSprite(3).name, three.sprs[0].name);
  three.sprs.clear();
  // With no sprites there is nothing to fall back to, so this throws; a list without themes below
  // does the same.
  EXPECT_THROW(three.GetSprite(0), std::out_of_range);
  EXPECT_THROW(TileRendererConfig{}.CurrentConfig("cats"), std::out_of_range);
}

TEST(ArtTilesTest, AThemeIsDrawnOnlyWhenFirstReached) {
  TileArtParams params = LoadTileArtParams(ConfigDir() / "tile_themes.json");
  // One variant per colour is enough, as this test watches whole themes and not their pictures.
  for (auto& theme : params.themes) theme.variants = 1;
  const auto tiles = GenerateTiles(params, 0.25f);
  ASSERT_EQ(tiles.themeConfigs.size(), 3u);
  // The count and the ids can be read without drawing anything, as the loop below confirms.
  EXPECT_EQ(tiles.themeConfigs.Id(1), "gems");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(tiles.themeConfigs.Drawn(i)) << i;

  // The theme before this one in the list must stay undrawn, so the lookup has to compare ids
  // without reaching into the themes themselves.
  const TileThemeConfig& gems = tiles.CurrentConfig("gems");
  EXPECT_EQ(gems.spriteConfigs.size(), 5u);
  EXPECT_FALSE(tiles.themeConfigs.Drawn(0)) << "looking a theme up draws no other";
  EXPECT_TRUE(tiles.themeConfigs.Drawn(1));
  EXPECT_FALSE(tiles.themeConfigs.Drawn(2));
  // The same address means that the second lookup did not draw again, and that a reference held by
  // a caller stays good.
  EXPECT_EQ(&tiles.CurrentConfig("gems"), &gems) << "drawn once and kept";

  // A copy shares the themes; the chooser's walk over the list draws the rest.
  const TileRendererConfig copy = tiles;
  for (const auto& theme : copy.themeConfigs) EXPECT_EQ(theme.spriteConfigs.size(), 5u) << theme.id;
  EXPECT_TRUE(tiles.themeConfigs.Drawn(0));
  // The copy leads to the very theme that was drawn through the original.
  EXPECT_EQ(&copy.themeConfigs[1], &gems);
}

TEST(ArtTilesTest, SizeFollowsTheDisplayScale) {
  TileArtParams params = LoadTileArtParams(ConfigDir() / "tile_themes.json");
  params.themes.resize(1);
  params.themes[0].variants = 1;
  auto tiles = GenerateTiles(params, 2.0f);
  EXPECT_EQ(tiles.themeConfigs[0].spriteConfigs[0].sprs[0].Width(), 224);
  EXPECT_EQ(tiles.themeConfigs[0].spriteConfigs[0].selectedSpr.Height(), 224);
  EXPECT_EQ(tiles.themeConfigs[0].spriteConfigs[0].sprs.size(), 1u);
}

TEST(ArtRasterTest, SupersampledEdgesKeepTheTrueArea) {
  // A circle of radius 10.3 px: coverage must add up to its area, and the rim must be partly covered.
  Canvas cv(32, 32, 1, 4);
  cv.Fill(Circle(16, 16, 10.3f), Color::White());
  PixelImage img = cv.ToImage();
  double area = 0;
  int partial = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int a = img.At(x, y)[3];
      // Alpha over 255 is the covered share of a pixel, so the sum approximates the area: pi *
      // 10.3 * 10.3 is about 333.3, and the tolerance of 3 is below 1%.
      area += a / 255.0;
      partial += a > 0 && a < 255;
    }
  EXPECT_NEAR(area, 3.14159265 * 10.3 * 10.3, 3.0);
  // The circle's rim is about 65 pixels long, so a smooth edge gives well over 40 partly covered
  // pixels; testing only pixel centres would give none.
  EXPECT_GT(partial, 40);

  // Half-covered straight edge, and source-over blending of a half-transparent layer.
  Canvas half(4, 4, 1, 4);
  // The arguments are centre x, centre y, half width, half height and corner radius. This one
  // spans x from 0 to 2, filling columns 0 and 1, and runs past the canvas above and below, where
  // it is cut off.
  half.Fill(RoundRect(1, 2, 1, 4, 0), Color::White());
  PixelImage white = half.ToImage();
  EXPECT_EQ(white.At(0, 1)[3], 255);
  EXPECT_EQ(white.At(2, 1)[3], 0);
  half.Fill(RoundRect(2, 2, 2, 2, 0), Color{1, 0, 0, 0.5f});
  PixelImage blended = half.ToImage();
  EXPECT_EQ(blended.At(0, 1)[3], 255);
  // Red adds no green, so half of the white remains: 255 * 0.5 = 127.5.
  EXPECT_NEAR(blended.At(0, 1)[1], 128, 1) << "half red over white";
  EXPECT_EQ(blended.At(3, 1)[3], 128) << "half red over nothing";
  // Colour multiplied by alpha would be stored as about 128 here.
  EXPECT_EQ(blended.At(3, 1)[0], 255) << "straight alpha keeps the colour";
}

TEST(ArtRasterTest, PicturesBlendOverOneAnotherWithStraightAlpha) {
  // A 2 x 2 picture: opaque red, half-transparent green, clear, and half-transparent white.
  PixelImage top(2, 2);
  // The clear pixel carries the colour 9, 9, 9, so that hidden colour leaking into the result
  // would show.
  const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 9, 9, 9, 0, 255, 255, 255, 128};
  std::copy(std::begin(pixels), std::end(pixels), top.rgba.begin());
  PixelImage grey(3, 3);
  // Alpha is filled with 100 too, so the backdrop is itself see-through apart from the pixel made
  // opaque below.
  for (int i = 0; i < 9; ++i) std::fill_n(grey.rgba.begin() + i * 4, 4, std::uint8_t{100});
  grey.At(2, 2)[3] = 255;

  DrawOver(grey, top, 1, 1);  // the picture's right column and bottom row fall outside
  // Widens the bytes to int, so they compare with plain lists of numbers and are printed as
  // numbers when a check fails.
  const auto px = [&](int x, int y) { return std::vector<int>(grey.At(x, y), grey.At(x, y) + 4); };
  EXPECT_EQ(px(0, 0), (std::vector<int>{100, 100, 100, 100})) << "outside the picture";
  EXPECT_EQ(px(1, 1), (std::vector<int>{255, 0, 0, 255})) << "opaque covers";
  // The alphas are 128 / 255 = 0.502 and 100 / 255 = 0.392, and together 0.502 + 0.392 * 0.498 =
  // 0.697, which is 178. Green is (255 * 0.502 + 100 * 0.392 * 0.498) / 0.697 = 212; red and blue
  // keep just the grey's part, 28.
  EXPECT_EQ(px(2, 1), (std::vector<int>{28, 212, 28, 178})) << "half green over a faint grey";
  EXPECT_EQ(px(1, 2), (std::vector<int>{100, 100, 100, 100})) << "clear leaves it";
  // Over an opaque backdrop no division is needed: 255 * 0.502 + 100 * 0.498 = 178.
  EXPECT_EQ(px(2, 2), (std::vector<int>{178, 178, 178, 255})) << "half white over opaque grey";

  // A canvas started from a picture gives it back, and what it paints goes over it.
  Canvas over(top, 1);
  PixelImage same = over.ToImage();
  // The first 8 bytes are the two pixels of the top row. The clear pixel in the row below, whose
  // colour cannot be seen, is left out.
  EXPECT_EQ(std::vector<std::uint8_t>(same.rgba.begin(), same.rgba.begin() + 8),
            std::vector<std::uint8_t>(top.rgba.begin(), top.rgba.begin() + 8));
  over.Fill(RoundRect(1, 1, 1, 1, 0), Color{0, 0, 1, 0.5f});
  PixelImage painted = over.ToImage();
  EXPECT_EQ(painted.At(0, 0)[3], 255);
  EXPECT_NEAR(painted.At(0, 0)[0], 128, 1) << "half blue over red";
  EXPECT_NEAR(painted.At(0, 0)[2], 128, 1);
  EXPECT_EQ(painted.At(0, 1)[3], 128) << "half blue over nothing";
}

TEST(ArtConfigTest, BadFilesNameTheFieldAndWhatWasExpected) {
  const std::string color = R"({"name":"a","color":"#FF0000","shape":"round"})";
  // Wraps a list of colours in one otherwise valid theme, so error paths start at themes[0].
  auto theme = [&](const std::string& colors) {
    return R"({"themes":[{"id":"cats","style":"cats","colors":[)" + colors + "]}]}";
  };
  // Five copies of one colour make a theme that the parser accepts, as checked at the end.
  // Replacing the first match of a text therefore spoils colour 0 alone.
  std::string five = color + "," + color + "," + color + "," + color + "," + color;
  // Two cases hold a second fault: the unknown style comes with an empty colour list, and the tile
  // size of 2 with an empty theme list. The message must still name the style and the size.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"{", "t.json: not valid JSON"},
      {"{}", "t.json: themes: expected a non-empty list of themes"},
      {theme(color), "themes[0].colors: expected a list of 5 colours"},
      {theme(five).replace(theme(five).find("#FF0000"), 7, "red"),
       "themes[0].colors[0].color: expected a colour"},
      {theme(five).replace(theme(five).find("round"), 5, "oval"),
       "themes[0].colors[0].shape: expected one of \"round\""},
      {R"({"themes":[{"id":"x","style":"plaid","colors":[]}]})",
       "themes[0].style: expected \"cats\", \"gems\" or \"contrast\""},
      {R"({"tilePixels":2,"themes":[]})", "$.tilePixels: expected an integer from 16 to 1024"},
  };
  for (const auto& c : cases) {
    try {
      ParseTileArtParams(c.text, "t.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ArtConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // Two themes with one id would make the chooser ambiguous.
  std::string t = R"({"id":"cats","style":"cats","colors":[)" + five + "]}";
  EXPECT_THROW(ParseTileArtParams(R"({"themes":[)" + t + "," + t + "]}", "t.json"), ArtConfigError);
  EXPECT_NO_THROW(ParseTileArtParams(theme(five), "t.json"));
  EXPECT_THROW(ParseUiArtParams(R"({"iconPixels":8})", "u.json"), ArtConfigError);
  // A missing file is an error too, not a reason to use defaults.
  EXPECT_THROW(LoadTileArtParams("/nonexistent/tile_themes.json"), ArtConfigError);
}

TEST(ArtUiTest, EveryInterfaceImageIsDrawn) {
  const auto& ui = Shipped().ui;
  for (auto name : UiImageNames()) {
    const ArtImage* img = ui.Find(name);
    ASSERT_NE(img, nullptr) << name;
    EXPECT_FALSE(img->Empty()) << name;
    int opaque = 0;
    // Starting at 3 and stepping by 4 visits the alpha bytes alone.
    for (std::size_t i = 3; i < img->pixels->rgba.size(); i += 4) opaque += img->pixels->rgba[i] > 200;
    EXPECT_GT(opaque, 0) << name << " is blank";
  }
  // The "ui/" prefix is optional: both spellings lead to the same object.
  EXPECT_EQ(&ui.Get("ui/coin"), ui.Find("coin"));
  // Get throws for an unknown name, so code that must cope with a missing picture needs the
  // pointer that Find returns.
  EXPECT_THROW(ui.Get("no_such_icon"), std::out_of_range);
  // The buttons' three states are three different pictures of one size.
  const auto &normal = ui.Get("button_normal"), &pressed = ui.Get("button_pressed"),
             &disabled = ui.Get("button_disabled");
  EXPECT_EQ(normal.Width(), pressed.Width());
  EXPECT_NE(Hash(*normal.pixels), Hash(*pressed.pixels));
  EXPECT_NE(Hash(*normal.pixels), Hash(*disabled.pixels));
  EXPECT_EQ(Shipped().tiles.explosionParticle.images.size(), 3u);
}

TEST(ArtExportTest, WritesNamedPngsAndTheContactSheet) {
  TestSupport::TempDir dir;
  EXPECT_EQ(ExportImages(Shipped(), dir.Path()), 0);
  for (const char* name : {"cats/red/0.png", "cats/red/4.png", "cats/red/selected.png", "gems/emerald/2.png",
                           "contrast/pink/4.png", "ui/coin.png", "ui/wheel_pointer.png", "particles/star.png",
                           "contact_sheet.png", "ui_sheet.png"}) {
    auto path = dir / name;
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    // A PNG file opens with the byte 0x89 and then the letters PNG, hence the start at 1.
    EXPECT_EQ(TestSupport::ReadFile(path).substr(1, 3), "PNG") << name;
  }
  int files = 0;
  // The walk visits folders as well; adding the bool counts regular files only.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) files += e.is_regular_file();
  // 3 themes of 5 colours with 5 variants and an overlay make 90, then come 3 particles, the
  // interface pictures and 2 sheets. A stray or missing file changes the total.
  EXPECT_EQ(files, 3 * 5 * 6 + 3 + static_cast<int>(Shipped().ui.images.size()) + 2);
  // A picture without pixels is refused with false and no exception.
  EXPECT_FALSE(SavePng(PixelImage{}, dir / "empty.png"));
}
