#include "platform/art/TileArt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/art/Raster.h"
#include "platform/threads/ParallelFor.h"

namespace Platform::Art {

namespace {

constexpr float kPi = 3.14159265358979f;

const Color kInk = Hex(0x2B2340);
const Color kWhite{1, 1, 1, 1};
const Color kPink = Hex(0xFF8FB1);

// The weights add up to 1, so white gives 1 and black 0; DrawContrast uses this to choose a
// readable mark colour.
float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// ---- cats ------------------------------------------------------------------------------------

struct CatHead {
  Shape silhouette;  // head and ears, for the rim
  Shape head;
  std::vector<Shape> innerEars;
  std::vector<Shape> flaps;  // folded ear tips
  // Eyes sit at x = 50 - eyeDx and 50 + eyeDx, so eyeDx is half the gap between them. The rest of
  // the face is placed relative to these values, which is how one painter fits every head.
  float eyeY, eyeDx, noseY;
};

Shape RoundedTriangle(Vector2 a, Vector2 b, Vector2 c, float round) {
  // Shrink towards the centroid, then grow back: corners come out rounded.
  Vector2 m{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
  auto in = [&](Vector2 p) {
    Vector2 d = p - m;
    float len = d.Length();
    // Pulls a corner inward by 1.8 times the radius. Each corner must lie farther than that from
    // the centroid, or it would pass through it. For the nose, the lowest corner is 3 units from
    // the centroid with round 1: it moves in to 1.2 and growing back puts the tip at 2.2.
    return m + d * ((len - round * 1.8f) / len);
  };
  return Offset(Polygon({in(a), in(b), in(c)}), round);
}

// Heads are symmetric about x = 50, so a right-hand x is 100 minus the left-hand one; change both
// together. The silhouette joins head and ears in one shape so that the rim runs round the whole
// without a line where they meet. An unknown name gets the round head.
CatHead MakeCatHead(const std::string& shape) {
  CatHead h;
  if (shape == "wide") {
    h.head = Ellipse(50, 60, 40, 29);
    Shape l = Circle(26, 36, 12), r = Circle(74, 36, 12);
    h.silhouette = Union(h.head, Union(l, r));
    h.innerEars = {Circle(26, 36, 6.5f), Circle(74, 36, 6.5f)};
    h.eyeY = 57, h.eyeDx = 14, h.noseY = 65;
  } else if (shape == "square") {
    h.head = RoundRect(50, 60, 36, 28, 15);
    Shape l = RoundedTriangle({16, 44}, {22, 6}, {44, 36}, 2.5f);
    Shape r = RoundedTriangle({84, 44}, {78, 6}, {56, 36}, 2.5f);
    h.silhouette = Union(h.head, Union(l, r));
    h.innerEars = {RoundedTriangle({22, 38}, {25, 15}, {37, 34}, 1.5f),
                   RoundedTriangle({78, 38}, {75, 15}, {63, 34}, 1.5f)};
    h.eyeY = 58, h.eyeDx = 14, h.noseY = 66;
  } else if (shape == "tall") {
    h.head = Ellipse(50, 56, 31, 37);
    // Folded ears: the tips bent forward in a darker flap.
    Shape l = RoundedTriangle({19, 40}, {22, 8}, {45, 24}, 4);
    Shape r = RoundedTriangle({81, 40}, {78, 8}, {55, 24}, 4);
    h.silhouette = Union(h.head, Union(l, r));
    h.innerEars = {RoundedTriangle({25, 34}, {26, 16}, {38, 26}, 2),
                   RoundedTriangle({75, 34}, {74, 16}, {62, 26}, 2)};
    // Intersecting with the ear itself keeps the darker tip within the ear's outline.
    h.flaps = {Intersect(l, Circle(22, 8, 13)), Intersect(r, Circle(78, 8, 13))};
    h.eyeY = 55, h.eyeDx = 12, h.noseY = 64;
  } else if (shape == "chubby") {
    h.head = Union(Circle(50, 50, 27), Ellipse(50, 67, 41, 22));
    Shape l = RoundedTriangle({12, 38}, {14, 14}, {34, 28}, 2.5f);
    Shape r = RoundedTriangle({88, 38}, {86, 14}, {66, 28}, 2.5f);
    h.silhouette = Union(h.head, Union(l, r));
    h.innerEars = {RoundedTriangle({17, 33}, {18, 20}, {29, 28}, 1.5f),
                   RoundedTriangle({83, 33}, {82, 20}, {71, 28}, 1.5f)};
    h.eyeY = 58, h.eyeDx = 15, h.noseY = 66;
  } else {  // round
    h.head = Circle(50, 56, 36);
    Shape l = RoundedTriangle({16, 42}, {22, 10}, {46, 26}, 3);
    Shape r = RoundedTriangle({84, 42}, {78, 10}, {54, 26}, 3);
    h.silhouette = Union(h.head, Union(l, r));
    h.innerEars = {RoundedTriangle({23, 36}, {26, 18}, {38, 28}, 1.5f),
                   RoundedTriangle({77, 36}, {74, 18}, {62, 28}, 1.5f)};
    h.eyeY = 54, h.eyeDx = 14, h.noseY = 64;
  }
  return h;
}

// The highlights follow the dark ellipse because later fills cover earlier ones. All sizes scale
// with r, so larger eyes keep the same look.
void RoundEye(Canvas& cv, float x, float y, float r) {
  cv.Fill(Ellipse(x, y, r, r * 1.15f), kInk);
  cv.Fill(Circle(x - r * 0.3f, y - r * 0.4f, r * 0.38f), kWhite);
  cv.Fill(Circle(x + r * 0.35f, y + r * 0.35f, r * 0.16f), WithAlpha(kWhite, 0.8f));
}

// Builds the cat from back to front: shadow, outlined silhouette, ears, gloss, markings, muzzle,
// eyes, nose, mouth, whiskers. The variant modulo 5 selects marking, eyes and mouth together, so
// variant 5 looks like variant 0.
void DrawCat(Canvas& cv, const TileColorParams& params, int variant) {
  CatHead h = MakeCatHead(params.shape);
  Color c = params.color;
  Color rim = Darken(c, 0.6f);
  cv.Fill(Translate(h.silhouette, 0, 2.5f), WithAlpha(kInk, 0.25f), 3);  // soft drop shadow
  cv.FillOutlined(h.silhouette, Linear({50, 10}, Lighten(c, 0.3f), {50, 95}, Darken(c, 0.08f)), rim, 2.6f);
  for (auto& e : h.innerEars) cv.Fill(e, Mix(c, kPink, 0.65f));
  for (auto& f : h.flaps) cv.Fill(f, Darken(c, 0.18f));
  // Gloss on the forehead.
  cv.Fill(Ellipse(40, h.eyeY - 20, 11, 5.5f), WithAlpha(kWhite, 0.35f), 2);

  const float ex = h.eyeDx, ey = h.eyeY, ny = h.noseY;
  const Color marking = Darken(c, 0.25f);
  // Markings come before the muzzle and the eyes, so the patch of variant 2 lies behind the eye
  // instead of hiding it.
  switch (variant % 5) {
    case 1:  // tabby forehead stripes
      // The stripes lean together towards the eyes: their tops are at x 43, 50 and 57, their lower
      // ends at 45, 50 and 55.
      for (int i = -1; i <= 1; ++i)
        cv.Fill(Segment({50.f + i * 7, ey - 20}, {50.f + i * 5, ey - 12}, 3), marking);
      break;
    case 2:  // a patch round one eye
      cv.Fill(Ellipse(50 - ex, ey, 10, 9), Darken(c, 0.3f), 1);
      break;
    case 3:  // a pale muzzle
      // Nothing is painted at this point; the muzzle ellipse below checks for variant 3 itself and
      // goes from 11 by 7 to 14 by 9 at full strength.
      break;
    case 4:  // cheek stripes
      for (int s : {-1, 1})
        for (int i = 0; i < 2; ++i)
          cv.Fill(
              Segment({50 + s * (ex + 13), ny - 4.f + i * 5}, {50 + s * (ex + 5), ny - 3.f + i * 5}, 2.6f),
              marking);
      break;
    default:
      break;
  }
  // Muzzle, blush.
  cv.Fill(Ellipse(50, ny + 4, variant % 5 == 3 ? 14 : 11, variant % 5 == 3 ? 9 : 7),
          WithAlpha(Lighten(c, 0.65f), variant % 5 == 3 ? 1.f : 0.55f), 1);
  for (int s : {-1, 1}) cv.Fill(Ellipse(50 + s * (ex + 7), ny + 1, 5, 3), WithAlpha(kPink, 0.55f), 2);

  // Eyes.
  auto happyEye = [&](float x) { cv.Fill(Arc(x, ey + 2, 4.5f, kPi * 1.1f, kPi * 1.9f, 2.6f), kInk); };
  // With y pointing down, angles between 0 and pi trace the lower half of a circle, so this eye
  // sags, while the happy eye's 1.1 to 1.9 pi arches upward. The shifts of 2 units either way
  // bring both curves closer to eye level.
  auto sleepyEye = [&](float x) { cv.Fill(Arc(x, ey - 2, 4.5f, kPi * 0.1f, kPi * 0.9f, 2.6f), kInk); };
  switch (variant % 5) {
    case 0:
      RoundEye(cv, 50 - ex, ey, 4.6f), RoundEye(cv, 50 + ex, ey, 4.6f);
      break;
    case 1:
      happyEye(50 - ex), happyEye(50 + ex);
      break;
    case 2:
      RoundEye(cv, 50 - ex, ey, 4.6f), happyEye(50 + ex);
      break;
    case 3:
      RoundEye(cv, 50 - ex, ey, 6), RoundEye(cv, 50 + ex, ey, 6);
      break;
    default:
      sleepyEye(50 - ex), sleepyEye(50 + ex);
      break;
  }

  // Nose.
  cv.Fill(RoundedTriangle({46, ny - 1.5f}, {54, ny - 1.5f}, {50, ny + 3}, 1), Hex(0xE8577E));
  // Mouth.
  const float my = ny + 3;
  switch (variant % 5) {
    case 1: {  // open smile with tongue
      // The rectangle starts at my + 0.5 and cuts off the top of the circle, leaving a flat upper
      // lip and a round bottom that reaches my + 7.
      Shape mouth = Intersect(Circle(50, my + 1, 6), RoundRect(50, my + 5, 8, 4.5f, 0));
      cv.Fill(mouth, Hex(0x8C2F4B));
      // Clipped to the mouth, as the tongue's circle extends below it.
      cv.Fill(Intersect(mouth, Circle(50, my + 8, 4)), kPink);
      break;
    }
    case 2:  // tongue out
      cv.Fill(Arc(46.5f, my, 3.5f, 0.1f, kPi * 0.9f, 1.8f), kInk);
      cv.Fill(Arc(53.5f, my, 3.5f, 0.1f, kPi * 0.9f, 1.8f), kInk);
      cv.Fill(RoundRect(52, my + 5.5f, 2.6f, 3.4f, 2.6f), Hex(0xF25C8A));
      break;
    case 3:  // "o"
      cv.Fill(Ellipse(50, my + 4, 3.2f, 3.8f), Hex(0x8C2F4B));
      break;
    default:  // "w"
      // Two lower arcs of radius 3.5, centred 7 units apart, come together around x = 50 below the
      // nose.
      cv.Fill(Arc(46.5f, my, 3.5f, 0.1f, kPi * 0.9f, 1.8f), kInk);
      cv.Fill(Arc(53.5f, my, 3.5f, 0.1f, kPi * 0.9f, 1.8f), kInk);
      break;
  }
  // Whiskers.
  Color whisker = WithAlpha(Darken(c, 0.55f), 0.85f);
  // Each side gets three whiskers that fan out: neighbours are 2.5 units apart at the muzzle and
  // 5.5 at the tips.
  for (int s : {-1, 1})
    for (int i = -1; i <= 1; ++i)
      cv.Fill(Segment({50 + s * 15.f, ny + 3 + i * 2.5f}, {50 + s * 31.f, ny + 1 + i * 5.5f}, 1.3f), whisker);
}

// ---- gems ------------------------------------------------------------------------------------

std::vector<Vector2> GemOutline(const std::string& shape) {
  // Corners are listed in order round the outline. DrawGem treats neighbouring entries as edges
  // and builds one facet on each, so order matters and the number of corners sets the number of
  // facets.
  std::vector<Vector2> p;
  auto ngon = [&](int n, float r, float rot, float sx = 1, float sy = 1) {
    for (int i = 0; i < n; ++i) {
      float a = rot + 2 * kPi * i / n;
      p.push_back({50 + sx * r * std::cos(a), 50 + sy * r * std::sin(a)});
    }
  };
  if (shape == "princess") {
    // A square: turned by 45 degrees, the corners at radius 52 land about 36.8 units from the
    // centre on both axes.
    ngon(4, 52, kPi / 4);
  } else if (shape == "emerald") {
    float hw = 31, hh = 43, k = 13;
    p = {{50 - hw + k, 50 - hh}, {50 + hw - k, 50 - hh}, {50 + hw, 50 - hh + k}, {50 + hw, 50 + hh - k},
         {50 + hw - k, 50 + hh}, {50 - hw + k, 50 + hh}, {50 - hw, 50 + hh - k}, {50 - hw, 50 - hh + k}};
  } else if (shape == "trillion") {
    ngon(3, 48, -kPi / 2);
    // A triangle about its centroid reaches farther up than down. It spans y 2 to 74, and the
    // shift makes that 9 to 81, nearer the middle of the tile.
    for (auto& v : p) v.y += 7;
  } else if (shape == "hexagon") {
    ngon(6, 45, -kPi / 2, 0.92f, 1);
  } else {  // brilliant
    ngon(16, 43, 0);
  }
  return p;
}

void Sparkle(Canvas& cv, float x, float y, float r) {
  // A soft glow goes first so that the sharp four-pointed star stands out on top.
  cv.Fill(Circle(x, y, r * 0.9f), WithAlpha(kWhite, 0.5f), r * 0.8f);
  cv.Fill(Star(x, y, r, r * 0.22f, 4, 0), kWhite);
}

void DrawGem(Canvas& cv, const TileColorParams& params, int variant) {
  Color c = params.color;
  std::vector<Vector2> outer = GemOutline(params.shape);
  const std::size_t n = outer.size();
  Vector2 centre{0, 0};
  // The mean of the corners serves as the centre, so for the shifted triangle it moves to y 57 and
  // the facets stay even.
  for (auto v : outer) centre = centre + v * (1.f / n);

  static const float kTable[5] = {0.56f, 0.44f, 0.62f, 0.5f, 0.58f};
  static const float kTwist[5] = {0, 0.5f, 0, 0.25f, 0};
  // Size of the flat top as a fraction of the outline: 0.56 for variant 0, with each corner pulled
  // towards the centre to that share of its distance.
  float k = kTable[variant % 5];
  float twist = kTwist[variant % 5];
  std::vector<Vector2> table(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vector2 a = outer[i], b = outer[(i + 1) % n];
    // A twist of 0 keeps the top's corners in line with the outline's, and 0.5 takes the middle of
    // each edge instead.
    Vector2 p = a + (b - a) * twist;  // twisted tables turn the facets into kites
    table[i] = centre + (p - centre) * k;
  }

  Shape body = Polygon(outer);
  cv.Fill(Translate(body, 0, 3), WithAlpha(kInk, 0.3f), 3);
  cv.FillOutlined(body, Solid(c), Darken(c, 0.62f), 2.6f);
  // Points up and to the left, since y grows downward, and is close to unit length, so shade stays
  // roughly within -1 to 1.
  const Vector2 light{-0.55f, -0.83f};
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    // The direction from the centre to the middle of an edge stands for the way the facet faces. A
    // facet facing straight up gets shade 0.83 and is lightened by about 0.42; its opposite gets
    // -0.83 and is darkened by about 0.32.
    Vector2 mid = (outer[i] + outer[j]) * 0.5f - centre;
    float len = mid.Length();
    float shade = (mid.x * light.x + mid.y * light.y) / len;
    Color f = shade > 0 ? Lighten(c, 0.5f * shade) : Darken(c, -0.38f * shade);
    if (variant % 5 == 1 || variant % 5 == 3) {
      // Split facets: two triangles in neighbouring shades.
      cv.Fill(Polygon({outer[i], outer[j], table[i]}), f);
      // Shares the diagonal from outer[j] to table[i] with the triangle before it, so the pair
      // fills the same four corners as the unsplit facet.
      cv.Fill(Polygon({outer[j], table[j], table[i]}), Darken(f, 0.12f));
    } else {
      cv.Fill(Polygon({outer[i], outer[j], table[j], table[i]}), f);
    }
  }
  Shape top = Polygon(table);
  cv.Fill(top, Linear({centre.x - 20, centre.y - 20}, Lighten(c, 0.45f), {centre.x + 20, centre.y + 20}, c));
  if (variant % 5 == 4) {
    std::vector<Vector2> inner(n);
    // A smaller copy within the top; for variant 4 it reaches 0.58 * 0.55, about 0.32 of the way
    // to the outline.
    for (std::size_t i = 0; i < n; ++i) inner[i] = centre + (table[i] - centre) * 0.55f;
    cv.Fill(Polygon(inner), Lighten(c, 0.25f));
  }
  if (variant % 5 == 2) {
    for (std::size_t i = 0; i < n; ++i) cv.Fill(Segment(centre, table[i], 1), WithAlpha(kWhite, 0.3f));
  }
  // Bright rim of the table.
  std::vector<Vector2> loop = table;
  // Polyline does not close itself, so the first corner is repeated to draw the last edge.
  loop.push_back(table[0]);
  cv.Fill(Polyline(loop, 1.2f), WithAlpha(kWhite, 0.45f));
  // A glint whose place tells the variants apart at a glance.
  static const Vector2 kGlint[5] = {{36, 36}, {62, 34}, {38, 60}, {58, 58}, {44, 30}};
  Vector2 g = kGlint[variant % 5];
  // Glint positions are given for a centre at 50, 50 and moved to the gem's own centre at 0.8 of
  // their distance: 36, 36 becomes 11.2 units left and up from it.
  Sparkle(cv, centre.x + (g.x - 50) * 0.8f, centre.y + (g.y - 50) * 0.8f, 8);
  if (variant % 5 == 3) Sparkle(cv, centre.x - 14, centre.y + 12, 5);
}

// ---- contrast --------------------------------------------------------------------------------

Shape ContrastShape(const std::string& shape, float grow) {
  // The grow value moves the edge outward, or inward when negative, so callers can get concentric
  // versions of one shape. The polygons already have a small offset that rounds their corners, and
  // grow is added to it. Unknown names give a circle.
  if (shape == "square") return RoundRect(50, 50, 37 + grow, 37 + grow, 7 + grow);
  if (shape == "triangle") return Offset(Polygon({{50, 12}, {90, 82}, {10, 82}}), 3 + grow);
  if (shape == "diamond") return Offset(Polygon({{50, 6}, {92, 50}, {50, 94}, {8, 50}}), 2 + grow);
  if (shape == "star") return Offset(Star(50, 53, 44, 20, 5, -kPi / 2), 2.5f + grow);
  return Circle(50, 50, 41 + grow);
}

void DrawContrast(Canvas& cv, const TileColorParams& params, int variant) {
  Color c = params.color;
  Shape s = ContrastShape(params.shape, 0);
  // Picks whichever mark contrasts with the tile. Pure yellow has a luma of about 0.89 and gets
  // dark ink; pure blue has about 0.11 and gets white.
  Color mark = Luma(c) > 0.55f ? kInk : kWhite;
  cv.Fill(Translate(s, 0, 3), WithAlpha(kInk, 0.35f), 3);
  cv.FillOutlined(s, Linear({50, 8}, Lighten(c, 0.15f), {50, 92}, Darken(c, 0.1f)), Hex(0x111111), 4);
  // The highlight is cut by a copy of the shape 6 units smaller, so its soft edge stays clear of
  // the border.
  cv.Fill(Intersect(ContrastShape(params.shape, -6), Ellipse(42, 28, 26, 12)), WithAlpha(kWhite, 0.35f), 1);
  // The middle of a triangle lies lower than that of its box: this one runs from y 12 to 82 with
  // its centroid near 59, so its mark is placed at 60.
  const float cy = params.shape == "triangle" ? 60 : (params.shape == "star" ? 55 : 50);
  switch (variant % 5) {
    case 1:
      cv.Fill(Circle(50, cy, 9), mark);
      break;
    case 2:
      cv.Fill(Ring(50, cy, 12, 5), mark);
      break;
    case 3:
      cv.Fill(Segment({40, cy - 5}, {60, cy - 5}, 4.5f), mark);
      cv.Fill(Segment({40, cy + 5}, {60, cy + 5}, 4.5f), mark);
      break;
    case 4:
      // The difference between two inset copies leaves a band 5 units wide that follows the tile's
      // own outline.
      cv.Fill(Subtract(ContrastShape(params.shape, -11), ContrastShape(params.shape, -16)), mark);
      break;
    default:
      break;
  }
}

// ---- overlay and shared --------------------------------------------------------------------

void DrawSelection(Canvas& cv, const TileColorParams& params) {
  Color glow = Lighten(params.color, 0.55f);
  // A band 8 units wide, feathered to form the glow; the narrower white band from 43 to 46 is
  // painted over its middle. The inside gets just a faint tint, so the tile beneath remains
  // visible.
  Shape frame = Subtract(RoundRect(50, 50, 49, 49, 20), RoundRect(50, 50, 41, 41, 14));
  cv.Fill(RoundRect(50, 50, 44, 44, 16), WithAlpha(kWhite, 0.18f), 2);
  cv.Fill(frame, WithAlpha(glow, 0.9f), 3);
  cv.Fill(Subtract(RoundRect(50, 50, 46, 46, 17), RoundRect(50, 50, 43, 43, 15)), kWhite);
  for (auto [x, y] : {std::pair{12.f, 12.f}, std::pair{88.f, 88.f}}) Sparkle(cv, x, y, 7);
}

std::shared_ptr<const PixelImage> Draw(int px, int ss, const std::function<void(Canvas&)>& paint) {
  // The unit is chosen so that the square always spans 100 design units: 128 pixels give 1.28
  // pixels per unit. The painters can therefore use fixed coordinates at any size.
  Canvas cv(px, px, px / 100.f, ss);
  paint(cv);
  return std::make_shared<const PixelImage>(cv.ToImage());
}

std::string VariantName(const TileThemeParams& theme, const TileColorParams& color, int variant) {
  // These names are lookup keys in ThemeFromImages and relative paths in ExportImages, where the
  // slashes become folders. Changing the format makes images saved under the old names unfindable.
  return theme.id + "/" + color.name + "/" + std::to_string(variant);
}

std::string SelectedName(const TileThemeParams& theme, const TileColorParams& color) {
  return theme.id + "/" + color.name + "/selected";
}

// Draws one colour completely: each variant in order, then the selection frame as a separate
// transparent image to be laid over a tile. A style other than gems or contrast is painted as
// cats.
TileSpriteConfig MakeColor(const TileThemeParams& theme, const TileColorParams& color, int px, int ss) {
  TileSpriteConfig cfg;
  cfg.name = color.name;
  for (int v = 0; v < theme.variants; ++v) {
    auto image = Draw(px, ss, [&](Canvas& cv) {
      if (theme.style == "gems")
        DrawGem(cv, color, v);
      else if (theme.style == "contrast")
        DrawContrast(cv, color, v);
      else
        DrawCat(cv, color, v);
    });
    cfg.sprs.push_back({VariantName(theme, color, v), image});
  }
  cfg.selectedSpr = {SelectedName(theme, color), Draw(px, ss, [&](Canvas& cv) { DrawSelection(cv, color); })};
  cfg.explosionMat.color = color.explosion;
  return cfg;
}

}  // namespace

const ArtImage& TileSpriteConfig::GetSprite(int index) const {
  if (sprs.empty()) throw std::out_of_range("Tile colour " + name + " has no image");
  // A negative or too large index falls through to the first image, so just an empty list is an
  // error.
  if (index >= 0 && static_cast<std::size_t>(index) < sprs.size()) return sprs[index];
  return sprs[0];
}

void TileThemeList::push_back(TileThemeConfig theme) {
  auto entry = std::make_shared<Entry>();
  // The id is copied before the theme is moved away on the next line.
  entry->id = theme.id;
  entry->theme = std::move(theme);
  // Uses up the flag with an empty call, so that operator[] goes straight to the stored theme and
  // never calls the draw function, which is not set here.
  std::call_once(entry->once, [] {});
  entry->drawn = true;
  _entries.push_back(std::move(entry));
}

void TileThemeList::Add(std::string id, Draw draw) {
  auto entry = std::make_shared<Entry>();
  entry->id = std::move(id);
  // Just stored; the drawing happens on the first operator[] for this entry.
  entry->draw = std::move(draw);
  _entries.push_back(std::move(entry));
}

// Draws the theme on first use. Threads that ask for the same entry at once wait for a single
// drawing, and if it throws, the flag stays unset and the next access tries again. An index past
// the end throws from at().
const TileThemeConfig& TileThemeList::operator[](std::size_t index) const {
  Entry& e = *_entries.at(index);
  std::call_once(e.once, [&e] {
    e.theme = e.draw();
    // Dropping the function releases what it captured, such as the copied theme parameters.
    e.draw = nullptr;
    e.drawn = true;
  });
  return e.theme;
}

// Compares ids first and indexes only the match, so looking up one theme does not draw the ones
// before it. An unknown id gives the first theme.
const TileThemeConfig& TileRendererConfig::CurrentConfig(std::string_view themeId) const {
  if (themeConfigs.empty()) throw std::out_of_range("No tile theme configured");
  for (std::size_t i = 0; i < themeConfigs.size(); ++i)
    if (themeConfigs.Id(i) == themeId) return themeConfigs[i];
  return themeConfigs.front();
}

std::vector<ArtImage> ThemeImages(const TileThemeConfig& theme) {
  std::vector<ArtImage> images;
  for (const auto& color : theme.spriteConfigs) {
    // For each colour the variants come first in order, followed by its selection frame.
    images.insert(images.end(), color.sprs.begin(), color.sprs.end());
    images.push_back(color.selectedSpr);
  }
  return images;
}

std::vector<std::string> ThemeImageNames(const TileThemeParams& theme) {
  std::vector<std::string> names;
  for (const auto& color : theme.colors) {
    for (int v = 0; v < theme.variants; ++v) names.push_back(VariantName(theme, color, v));
    names.push_back(SelectedName(theme, color));
  }
  return names;
}

std::optional<TileThemeConfig> ThemeFromImages(const TileThemeParams& params,
                                               const std::function<const ArtImage*(std::string_view)>& find) {
  TileThemeConfig theme{params.id, {}, params.tile, params.tiles};
  for (const auto& color : params.colors) {
    TileSpriteConfig cfg;
    cfg.name = color.name;
    for (int v = 0; v < params.variants; ++v) {
      const ArtImage* image = find(VariantName(params, color, v));
      if (!image) return std::nullopt;
      cfg.sprs.push_back(*image);
    }
    const ArtImage* selected = find(SelectedName(params, color));
    if (!selected) return std::nullopt;
    cfg.selectedSpr = *selected;
    cfg.explosionMat.color = color.explosion;
    theme.spriteConfigs.push_back(std::move(cfg));
  }
  return theme;
}

int TileImagePixels(const TileArtParams& params, float scale) {
  return std::max(8, static_cast<int>(std::lround(params.tilePixels * scale)));
}

TileRendererConfig GenerateTiles(const TileArtParams& params, float scale,
                                 std::vector<TileThemeConfig> drawn) {
  const int px = TileImagePixels(params, scale);
  TileRendererConfig out;
  for (const auto& theme : params.themes)
    if (auto it = std::find_if(drawn.begin(), drawn.end(), [&](const auto& d) { return d.id == theme.id; });
        it != drawn.end()) {
      it->tile = theme.tile;
      it->tiles = theme.tiles;
      out.themeConfigs.push_back(std::move(*it));
    } else
      out.themeConfigs.Add(theme.id, [theme, px, supersample = params.supersample] {
        TileThemeConfig drawn{theme.id, std::vector<TileSpriteConfig>(theme.colors.size()), theme.tile,
                              theme.tiles};
        ParallelFor(theme.colors.size(), [&](std::size_t i) {
          drawn.spriteConfigs[i] = MakeColor(theme, theme.colors[i], px, supersample);
        });
        return drawn;
      });

  // Particles are white so that each colour's material tints them.
  const int ppx = std::max(8, px / 2);
  auto& p = out.explosionParticle;
  p.count = params.particle.count;
  p.speed = params.particle.speed;
  p.lifetime = params.particle.lifetime;
  p.size = params.particle.size;
  p.images.push_back(
      {"particles/spark", Draw(ppx, params.supersample, [](Canvas& cv) {
         cv.Fill(Circle(50, 50, 30), Radial({50, 50}, 34, kWhite, WithAlpha(kWhite, 0)), 1, 24);
         cv.Fill(Circle(50, 50, 12), kWhite, 6);
       })});
  p.images.push_back({"particles/star", Draw(ppx, params.supersample, [](Canvas& cv) {
                        cv.Fill(Offset(Star(50, 52, 42, 18, 5, -kPi / 2), 3), kWhite);
                      })});
  p.images.push_back({"particles/shard", Draw(ppx, params.supersample, [](Canvas& cv) {
                        cv.Fill(Offset(Polygon({{50, 8}, {76, 50}, {50, 92}, {24, 50}}), 2), kWhite);
                      })});
  return out;
}

// Measures first and paints second. The first pass finds the widest tile, the longest row and the
// number of colours, since the sheet's size must be known before anything is drawn on it.
PixelImage ContactSheet(const TileRendererConfig& tiles) {
  int cell = 0, cols = 0, rows = 0;
  for (const auto& t : tiles.themeConfigs)
    for (const auto& c : t.spriteConfigs) {
      // Two extra columns hold the selected tile and the explosion swatch.
      cols = std::max<int>(cols, static_cast<int>(c.sprs.size()) + 2);
      ++rows;
      for (const auto& s : c.sprs) cell = std::max(cell, s.Width());
    }
  const int pad = std::max(4, cell / 10);
  const int step = cell + pad;
  const int themeGap = pad * 3;
  // With 128 pixel tiles the pad is 12, the step 140 and the theme gap 36, so 10 rows in 2 themes
  // need 12 + 1400 + 72 = 1484 pixels.
  int height = pad + rows * step + static_cast<int>(tiles.themeConfigs.size()) * themeGap;
  PixelImage sheet(pad + cols * step, height);
  // A soft board-like backdrop, so that white and transparent parts both read.
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      auto* p = sheet.At(x, y);
      p[0] = 58, p[1] = 64, p[2] = 96, p[3] = 255;
    }
  int y = pad;
  for (const auto& t : tiles.themeConfigs) {
    // The gap precedes every theme, the first included, which matches the count used for the
    // height.
    y += themeGap;
    for (const auto& c : t.spriteConfigs) {
      int x = pad;
      for (const auto& s : c.sprs) {
        DrawOver(sheet, *s.pixels, x, y);
        x += step;
      }
      // The selection image is an overlay, so the first variant goes under it to show how a
      // selected tile looks.
      if (!c.sprs.empty() && !c.selectedSpr.Empty()) {
        DrawOver(sheet, *c.sprs[0].pixels, x, y);
        DrawOver(sheet, *c.selectedSpr.pixels, x, y);
      }
      // Advances even when no selected tile was drawn, so that column stays empty and the swatch
      // keeps its place.
      x += step;
      // The explosion colour as a swatch.
      for (int yy = cell / 4; yy < cell * 3 / 4; ++yy)
        for (int xx = cell / 4; xx < cell * 3 / 4; ++xx) {
          // The swatch fills the middle half of its cell, pixels 32 to 95 of 128, and the
          // coordinates are held within the sheet.
          auto* d = sheet.At(std::min(sheet.width - 1, x + xx), std::min(sheet.height - 1, y + yy));
          const Color& e = c.explosionMat.color;
          // The conversion truncates and expects components from 0 to 1; alpha keeps the
          // backdrop's 255.
          d[0] = static_cast<std::uint8_t>(e.r * 255), d[1] = static_cast<std::uint8_t>(e.g * 255),
          d[2] = static_cast<std::uint8_t>(e.b * 255);
        }
      y += step;
    }
  }
  return sheet;
}

}  // namespace Platform::Art
