#include "platform/art/UiArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/art/Raster.h"
#include "platform/threads/ParallelFor.h"

namespace Platform::Art {

namespace {

// Angles are in radians and y grows downwards, so -kPi / 2 points straight up and growing angles
// turn clockwise on screen.
constexpr float kPi = 3.14159265358979f;
const Color kInk = Hex(0x2B2340);
const Color kWhite{1, 1, 1, 1};
const Color kGold = Hex(0xFFC83D);
const Color kRed = Hex(0xF2545B);
const Color kSkin = Hex(0xFFD7B5);

// Fills the same shape in translucent ink, moved down by dy. Call it before filling the shape
// itself, or the shadow lies on top of it.
void Shadow(Canvas& cv, const Shape& s, float dy = 3, float alpha = 0.3f) {
  cv.Fill(Translate(s, 0, dy), WithAlpha(kInk, alpha), 3);
}

// The third Fill argument follows the smaller radius, so small and large highlights keep the same
// look.
void Gloss(Canvas& cv, float x, float y, float rx, float ry) {
  cv.Fill(Ellipse(x, y, rx, ry), WithAlpha(kWhite, 0.45f), std::min(rx, ry) * 0.5f);
}

// Both ends have x 0, so the colour changes with y only. y0 and y1 are canvas positions, not
// relative to the shape, so callers pass the top and bottom of what they fill.
Paint Vertical(float y0, Color top, float y1, Color bottom) { return Linear({0, y0}, top, {0, y1}, bottom); }

// A faint disc behind a four-pointed star; the small inner radius, 0.22 of r, makes the points
// thin.
void Sparkle(Canvas& cv, float x, float y, float r, Color c = kWhite) {
  cv.Fill(Circle(x, y, r * 0.8f), WithAlpha(c, 0.45f), r * 0.8f);
  cv.Fill(Star(x, y, r, r * 0.22f, 4, 0), c);
}

// ---- panels and buttons ---------------------------------------------------------------------

void Panel(Canvas& cv, float w, float h, Color base) {
  // RoundRect takes a centre, half sizes and a corner radius. At 100 by 100 this spans x 5 to 95
  // and y 6 to 94, and the margin leaves room for the outline and for the shadow 3 units lower.
  Shape s = RoundRect(w / 2, h / 2, w / 2 - 5, h / 2 - 6, 16);
  Shadow(cv, s);
  cv.FillOutlined(s, Vertical(0, Lighten(base, 0.4f), h, base), Darken(base, 0.45f), 2.5f);
  // Taking away a rectangle 1.5 units smaller on each side leaves a thin light line, 4 units
  // inside the panel's edge.
  cv.Fill(Subtract(RoundRect(w / 2, h / 2, w / 2 - 9, h / 2 - 10, 12),
                   RoundRect(w / 2, h / 2, w / 2 - 10.5f, h / 2 - 11.5f, 11)),
          WithAlpha(kWhite, 0.6f));
}

// Needs h above 48: the inner area at the end has half height h / 2 - 24, which reaches zero
// there. It runs from y 34 to h - 14, below the header.
void Popup(Canvas& cv, float w, float h, Color base) {
  Shape s = RoundRect(w / 2, h / 2, w / 2 - 4, h / 2 - 5, 10);
  Shadow(cv, s, 3);
  const Color header = Hex(0x7B6CF6);
  cv.FillOutlined(s, Solid(base), Darken(header, 0.35f), 2);
  // The strip has square corners and covers y -2 to 22; intersecting it with the popup's shape
  // gives it the popup's rounded top corners. The gradient ends at 22, where the dividing line
  // follows.
  cv.Fill(Intersect(s, RoundRect(w / 2, 10, w / 2, 12, 0)), Vertical(0, Lighten(header, 0.25f), 22, header));
  cv.Fill(RoundRect(w / 2, 22, w / 2 - 6, 0.8f, 0.8f), WithAlpha(kWhite, 0.5f));
  cv.Fill(RoundRect(w / 2, h / 2 + 10, w / 2 - 10, h / 2 - 24, 6), Darken(base, 0.05f));
}

// Draws a pill 80 units high on a darker copy of itself that shows below as a lip. The highlight's
// half width is w / 2 - 24, so w must be above 48.
void Button(Canvas& cv, float w, Color base, bool pressed) {
  // lip and top change together so that the lower edge stays put: 7 + 80 + 7 = 94 when up and 12 +
  // 80 + 2 = 94 when pressed. Only the face sinks, by 5 units; changing one value alone would make
  // the whole button jump.
  const float lip = pressed ? 2 : 7;
  const float top = pressed ? 12 : 7;
  Shape face = RoundRect(w / 2, top + 40, w / 2 - 6, 40, 40);
  Shape under = Translate(face, 0, lip);
  Shadow(cv, under, 3, pressed ? 0.15f : 0.3f);
  // The lower copy goes first, so that the face hides all of it but the lip.
  cv.FillOutlined(under, Solid(Darken(base, 0.3f)), Darken(base, 0.6f), 2.5f);
  cv.FillOutlined(face, Vertical(top, Lighten(base, 0.3f), top + 80, base), Darken(base, 0.6f), 2.5f);
  cv.Fill(RoundRect(w / 2, top + 20, w / 2 - 24, 11, 11), WithAlpha(kWhite, pressed ? 0.25f : 0.4f), 3);
}

// ---- icons ---------------------------------------------------------------------------------

void CoinIcon(Canvas& cv) {
  Shape c = Circle(50, 50, 42);
  Shadow(cv, c);
  cv.FillOutlined(c, Vertical(8, Lighten(kGold, 0.35f), 92, Darken(kGold, 0.1f)), Darken(kGold, 0.55f), 3);
  cv.Fill(Ring(50, 50, 32, 3), Darken(kGold, 0.25f));
  // The same star twice, the darker one 2 units lower and painted first, makes the light one look
  // raised.
  cv.Fill(Offset(Star(50, 52, 20, 9, 5, -kPi / 2), 1.5f), Darken(kGold, 0.2f));
  cv.Fill(Offset(Star(50, 50, 20, 9, 5, -kPi / 2), 1.5f), Lighten(kGold, 0.45f));
  Gloss(cv, 36, 28, 12, 6);
}

void ChangeColorIcon(Canvas& cv) {
  static const unsigned kColors[5] = {0xFF6F6F, 0xFFC93C, 0x6CCB5F, 0x4FA3FF, 0xB58CFF};
  Shape disc = Circle(50, 52, 36);
  Shadow(cv, disc);
  cv.Fill(Offset(disc, 3), kInk);
  for (int i = 0; i < 5; ++i) {
    // Each wedge is a fifth of a turn, 72 degrees, and the first starts at the top: i = 0 covers
    // -90 to -18 degrees.
    float a0 = -kPi / 2 + 2 * kPi * i / 5, a1 = a0 + 2 * kPi / 5;
    // The wedge is a polygon from the centre through nine points at radius 44, well outside the
    // disc's 36. Its straight edges therefore never show, and the intersection with the disc below
    // gives the true round rim.
    std::vector<Vector2> wedge{{50, 52}};
    for (int k = 0; k <= 8; ++k) {
      float a = a0 + (a1 - a0) * k / 8;
      wedge.push_back({50 + 44 * std::cos(a), 52 + 44 * std::sin(a)});
    }
    Color c = Hex(kColors[i]);
    cv.Fill(Intersect(disc, Polygon(wedge)), Radial({50, 52}, 38, Lighten(c, 0.35f), c));
  }
  cv.Fill(Circle(50, 52, 13), kInk);
  cv.Fill(Circle(50, 52, 10), kWhite);
  // A turning arrow round the rim says "change".
  const float r = 44, a0 = -kPi * 0.95f, a1 = -kPi * 0.42f;
  // The arrow head is built from the end of the arc: t is the direction of travel there and n
  // points away from the centre. The tip lies 9 units ahead along t, and the two back corners lie
  // 2 behind and 8 to either side along n.
  Vector2 end{50 + r * std::cos(a1), 52 + r * std::sin(a1)};
  Vector2 t{-std::sin(a1), std::cos(a1)}, n{std::cos(a1), std::sin(a1)};
  Shape arrow = Union(Arc(50, 52, r, a0, a1, 5),
                      Offset(Polygon({end + t * 9, end - t * 2 + n * 8, end - t * 2 - n * 8}), 1));
  cv.Fill(Offset(arrow, 2), kInk);
  cv.Fill(arrow, kWhite);
  Gloss(cv, 38, 28, 12, 6);
}

// Strokes a path and puts a head on its last point. The path needs at least two points, and the
// last two must differ, since the direction comes from dividing by their distance. It is taken by
// value because its last point is changed.
void Arrow(Canvas& cv, std::vector<Vector2> path, Color c) {
  Vector2 tip = path.back(), before = path[path.size() - 2];
  Vector2 d = tip - before;
  float len = d.Length();
  d = d * (1 / len);
  Vector2 n{-d.y, d.x};
  Vector2 base = tip - d * 16;
  // The last point moves 16 units back to the base of the head, so that the thick end of the
  // stroke does not stick out around the tip.
  path.back() = base;
  Shape head = Offset(Polygon({tip + d * 2, base + n * 13, base - n * 13}), 1.5f);
  Shape shaft = Polyline(path, 10);
  Shape all = Union(shaft, head);
  // The ink rim comes from shaft and head united, so no dark line appears where they meet.
  cv.Fill(Offset(all, 3), kInk);
  cv.Fill(all, c);
}

// Points on a cubic Bezier curve with end points a and d and control points b and c. Seventeen
// points are taken, and the first and last are exactly a and d, since the other weights are zero
// there. The curve leaves a towards b and reaches d from the direction of c.
std::vector<Vector2> Curve(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  std::vector<Vector2> pts;
  for (int i = 0; i <= 16; ++i) {
    float t = i / 16.f, u = 1 - t;
    pts.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
  }
  return pts;
}

// The two paths mirror each other about y 50 and cross in the middle. The second arrow is painted
// over the first, and its ink rim keeps the two apart at the crossing.
void ShuffleIcon(Canvas& cv) {
  Arrow(cv, Curve({10, 72}, {44, 72}, {50, 28}, {90, 28}), Hex(0xFF9F43));
  Arrow(cv, Curve({10, 28}, {44, 28}, {50, 72}, {90, 72}), Hex(0x2EC4B6));
}

// Nose up, centred on (cx, cy), about 90 units tall.
Shape RocketBody(float cx, float cy) {
  return Union(Ellipse(cx, cy - 8, 14, 34), RoundRect(cx, cy + 20, 12, 10, 4));
}

// The nose is at cy - 42 and the flame ends at cy + 55, so cy 44 places the drawing from y 2 to y
// 99 in a canvas 100 units high. The flame is painted first because the body has to cover its
// upper part.
void RocketDrawing(Canvas& cv, float cx, float cy, bool flame) {
  if (flame) {
    cv.Fill(Ellipse(cx, cy + 40, 9, 15), WithAlpha(Hex(0xFF8C2E), 0.9f), 3);
    cv.Fill(Ellipse(cx, cy + 37, 5, 9), Hex(0xFFE066), 2);
  }
  const Color fin = kRed;
  Shape finL =
      Offset(Polygon({{cx - 11, cy + 2}, {cx - 25, cy + 26}, {cx - 25, cy + 34}, {cx - 10, cy + 26}}), 1.5f);
  Shape finR =
      Offset(Polygon({{cx + 11, cy + 2}, {cx + 25, cy + 26}, {cx + 25, cy + 34}, {cx + 10, cy + 26}}), 1.5f);
  Shape body = RocketBody(cx, cy);
  Shape all = Union(body, Union(finL, finR));
  Shadow(cv, all, 2, 0.25f);
  cv.Fill(Offset(all, 2.5f), kInk);
  cv.Fill(finL, Vertical(cy, Lighten(fin, 0.2f), cy + 34, Darken(fin, 0.2f)));
  cv.Fill(finR, Vertical(cy, Lighten(fin, 0.2f), cy + 34, Darken(fin, 0.2f)));
  cv.Fill(body, Linear({cx - 14, 0}, kWhite, {cx + 14, 0}, Hex(0xC9D3E6)));
  // The red nose is the part of the body inside a rectangle from cy - 44 to cy - 20, so it follows
  // the body's outline exactly.
  cv.Fill(Intersect(body, RoundRect(cx, cy - 32, 20, 12, 0)),
          Vertical(cy - 44, Lighten(fin, 0.2f), cy - 20, fin));
  cv.Fill(RoundRect(cx, cy + 27, 10, 3, 1.5f), Hex(0x8D99AE));
  cv.Fill(Circle(cx, cy - 6, 8.5f), kInk);
  cv.Fill(Circle(cx, cy - 6, 6.5f), Radial({cx - 2, cy - 8}, 8, Hex(0x9FD8FF), Hex(0x3A86FF)));
  cv.Fill(Circle(cx - 2, cy - 8.5f, 2), WithAlpha(kWhite, 0.8f));
}

// Ball, cap and highlight scale with r, but the fuse and spark have fixed sizes. With centre (44,
// 58) and r 32 the fuse starts at about (67, 26) and the spark sits at about (83, 10), its glow
// ending 1 unit below the top; a larger r or a higher centre would cut it off.
void BombDrawing(Canvas& cv, float cx, float cy, float r) {
  Shape ball = Circle(cx, cy, r);
  // The cap turns about its own centre by 45 degrees, which sets it square to the ball at the
  // upper right.
  Shape cap = Rotate(RoundRect(cx + r * 0.55f, cy - r * 0.78f, r * 0.28f, r * 0.2f, 3), cx + r * 0.55f,
                     cy - r * 0.78f, kPi / 4);
  Shape all = Union(ball, cap);
  Shadow(cv, all);
  cv.Fill(Offset(all, 2.5f), kInk);
  cv.Fill(cap, Hex(0x8D99AE));
  cv.Fill(ball, Radial({cx - r * 0.35f, cy - r * 0.35f}, r * 1.5f, Hex(0x5C5F7A), Hex(0x1E2033)));
  Gloss(cv, cx - r * 0.38f, cy - r * 0.42f, r * 0.3f, r * 0.18f);
  // Fuse and spark.
  Vector2 f0{cx + r * 0.72f, cy - r * 1.0f};
  cv.Fill(Polyline(Curve(f0, f0 + Vector2{6, -10}, f0 + Vector2{14, -6}, f0 + Vector2{16, -16}), 3),
          Hex(0xC8A26B));
  // This must equal the last point of the fuse curve above, or the spark comes loose from the
  // fuse.
  Vector2 s = f0 + Vector2{16, -16};
  cv.Fill(Circle(s.x, s.y, 9), WithAlpha(Hex(0xFFB703), 0.6f), 6);
  cv.Fill(Star(s.x, s.y, 9, 3.5f, 6, 0), Hex(0xFFE066));
  cv.Fill(Circle(s.x, s.y, 2.5f), kWhite);
}

// The open chest is built from back to front: light, lid, dark inside, coins, and then the body
// that both states share. The body starts at y 44 and so hides the lower parts of the inside and
// the coins, which makes them appear to lie within.
void ChestDrawing(Canvas& cv, bool open) {
  const Color wood = Hex(0xB86B32), band = kGold;
  Shape body = RoundRect(50, 66, 40, 22, 5);
  if (open) {
    // Light streaming out of the open chest.
    for (int i = -2; i <= 2; ++i) {
      // Five beams spread around straight up, 0.32 radians apart: i = -2 leans 0.64 to the left
      // and i = 2 as far to the right. Each is 0.18 wide, which leaves gaps between them.
      float a = -kPi / 2 + i * 0.32f;
      cv.Fill(Polygon({{50, 50},
                       {50 + 60 * std::cos(a - 0.09f), 50 + 60 * std::sin(a - 0.09f)},
                       {50 + 60 * std::cos(a + 0.09f), 50 + 60 * std::sin(a + 0.09f)}}),
              WithAlpha(Hex(0xFFF3B0), 0.55f), 2);
    }
    // The lid leans back on its hinge.
    Shape lid = Offset(Polygon({{14, 40}, {86, 40}, {78, 12}, {22, 12}}), 2);
    cv.FillOutlined(lid, Vertical(12, Darken(wood, 0.2f), 40, Darken(wood, 0.45f)), kInk, 2.5f);
    cv.Fill(Polygon({{47, 40}, {53, 40}, {52, 12}, {48, 12}}), Darken(band, 0.15f));
    cv.FillOutlined(RoundRect(50, 47, 38, 5, 3), Solid(Hex(0x4A2A14)), kInk, 2.5f);
    for (auto [x, y] :
         {std::pair{38.f, 43.f}, std::pair{52.f, 41.f}, std::pair{63.f, 44.f}, std::pair{46.f, 40.f}}) {
      cv.FillOutlined(Ellipse(x, y, 7, 4), Solid(kGold), Darken(kGold, 0.5f), 1.2f);
    }
  } else {
    Shape lid = Union(RoundRect(50, 40, 40, 14, 12), RoundRect(50, 48, 40, 6, 2));
    // Lid and body cast one shadow together, painted before either of them.
    Shadow(cv, Union(lid, body));
    cv.FillOutlined(lid, Vertical(26, Lighten(wood, 0.25f), 54, wood), kInk, 2.5f);
  }
  Shadow(cv, body, 2, 0.2f);
  cv.FillOutlined(body, Vertical(44, wood, 88, Darken(wood, 0.25f)), kInk, 2.5f);
  // Closed, the bands run from y 28 to 88 across lid and body; open, only from 44 to 88, as the
  // lid has its own band.
  for (float x : {24.f, 76.f}) cv.Fill(RoundRect(x, open ? 66 : 58, 4, open ? 22 : 30, 1.5f), band);
  cv.Fill(RoundRect(50, 50.5f, 40, 2.5f, 1), Darken(wood, 0.4f));
  cv.FillOutlined(RoundRect(50, 54, 8, 9, 3), Solid(band), Darken(band, 0.55f), 1.5f);
  cv.Fill(Union(Circle(50, 52.5f, 2.2f), RoundRect(50, 56, 1, 3, 1)), kInk);
  if (open) Sparkle(cv, 72, 30, 7), Sparkle(cv, 28, 34, 5);
}

void GiftDrawing(Canvas& cv) {
  const Color box = Hex(0xFF5C8A), ribbon = Hex(0xFFD23F);
  Shape body = RoundRect(50, 66, 33, 24, 4);
  Shape lid = RoundRect(50, 40, 38, 8, 3);
  Shape bowL = Rotate(Ellipse(38, 24, 13, 7), 38, 24, -0.5f);
  Shape bowR = Rotate(Ellipse(62, 24, 13, 7), 62, 24, 0.5f);
  Shadow(cv, Union(body, lid));
  cv.Fill(Offset(Union(bowL, bowR), 2.5f), kInk);
  cv.Fill(bowL, Darken(ribbon, 0.05f));
  cv.Fill(bowR, Darken(ribbon, 0.05f));
  cv.Fill(Ellipse(38, 24, 6, 2.5f), Darken(ribbon, 0.3f));
  cv.Fill(Ellipse(62, 24, 6, 2.5f), Darken(ribbon, 0.3f));
  cv.FillOutlined(body, Vertical(42, box, 90, Darken(box, 0.2f)), kInk, 2.5f);
  cv.FillOutlined(lid, Vertical(32, Lighten(box, 0.25f), 48, box), kInk, 2.5f);
  // The rectangle is taller than the gift and is cut to body and lid, so the ribbon ends at their
  // edges. It follows both outlined fills because it has to cross the seam between them.
  cv.Fill(Intersect(Union(body, lid), RoundRect(50, 60, 6, 40, 0)),
          Vertical(32, Lighten(ribbon, 0.3f), 90, ribbon));
  cv.FillOutlined(Circle(50, 30, 6), Solid(ribbon), kInk, 2);
  Gloss(cv, 32, 56, 5, 10);
}

void LockIcon(Canvas& cv) {
  const Color metal = Hex(0xFFB703);
  // The arc from pi to 2 pi is the upper half circle. Its ends lie at x 33 and 67, which is 50
  // minus and plus the radius 17, and the two legs continue from there. The lock's body starts at
  // y 40 and is painted later, so it covers the legs.
  Shape shackle = Arc(50, 40, 17, kPi, 2 * kPi, 9);
  Shape shackleLegs = Union(Segment({33, 40}, {33, 50}, 9), Segment({67, 40}, {67, 50}, 9));
  Shape s = Union(shackle, shackleLegs);
  Shape body = RoundRect(50, 64, 30, 24, 7);
  Shadow(cv, Union(s, body));
  cv.FillOutlined(s, Linear({30, 0}, Hex(0xE8ECF4), {70, 0}, Hex(0x9AA5B8)), kInk, 2.5f);
  cv.FillOutlined(body, Vertical(40, Lighten(metal, 0.35f), 88, Darken(metal, 0.1f)), kInk, 2.5f);
  cv.Fill(Union(Circle(50, 60, 5), Offset(Polygon({{48, 62}, {52, 62}, {54, 74}, {46, 74}}), 0.5f)), kInk);
  Gloss(cv, 36, 50, 8, 4);
}

void AddBadge(Canvas& cv) {
  Shape c = Circle(50, 50, 40);
  Shadow(cv, c);
  // A white disc 6 units larger lies under the green one and forms the badge's border, reaching
  // radius 46 of the 50 available.
  cv.Fill(Offset(c, 6), kWhite);
  cv.FillOutlined(c, Vertical(10, Hex(0x7AE582), 90, Hex(0x25A244)), Hex(0x1B5E20), 2);
  cv.Fill(Union(Segment({50, 30}, {50, 70}, 12), Segment({30, 50}, {70, 50}, 12)), kWhite);
  Gloss(cv, 38, 26, 12, 5);
}

void Hand(Canvas& cv) {
  // Points down, so it can bob above what it shows.
  Shape finger = Segment({43, 46}, {43, 90}, 13);
  Shape palm = RoundRect(52, 38, 21, 18, 10);
  Shape knuckles = Union(Circle(57, 55, 7.5f), Union(Circle(67, 51, 7), Circle(73, 42, 6.5f)));
  Shape thumb = Segment({32, 32}, {26, 50}, 11);
  // All parts of the hand become one shape before filling, so the outline runs round the outside
  // only. The folds of the bent fingers are lost by this and are drawn back afterwards as two
  // arcs.
  Shape hand = Union(Union(finger, palm), Union(knuckles, thumb));
  Shape cuff = RoundRect(52, 14, 22, 8, 3);
  Shadow(cv, Union(hand, cuff));
  cv.FillOutlined(hand, Linear({30, 0}, Lighten(kSkin, 0.3f), {75, 0}, Darken(kSkin, 0.08f)), Hex(0x6B3E26),
                  2.5f);
  cv.Fill(Arc(57, 55, 7.5f, 0.2f, kPi * 0.8f, 1.3f), WithAlpha(Hex(0x6B3E26), 0.6f));
  cv.Fill(Arc(67, 51, 7, 0.2f, kPi * 0.8f, 1.3f), WithAlpha(Hex(0x6B3E26), 0.6f));
  cv.Fill(RoundRect(43, 84, 4, 4, 3), WithAlpha(kWhite, 0.55f));
  cv.FillOutlined(cuff, Vertical(6, Hex(0x6FA8FF), 22, Hex(0x3A6FD8)), Hex(0x1D3B7A), 2.5f);
}

// ---- settings -------------------------------------------------------------------------------

void MusicIcon(Canvas& cv) {
  const Color c = Hex(0xB58CFF);
  Shape heads =
      Union(Rotate(Ellipse(31, 76, 14, 10), 31, 76, -0.4f), Rotate(Ellipse(71, 66, 14, 10), 71, 66, -0.4f));
  Shape stems = Union(Segment({42, 72}, {42, 26}, 7), Segment({82, 62}, {82, 16}, 7));
  Shape beam = Polygon({{38, 22}, {86, 10}, {86, 26}, {38, 38}});
  Shape note = Union(Union(heads, stems), beam);
  Shadow(cv, note);
  // Heads, stems and beam are united first, which gives one rim and one gradient over the whole
  // note instead of lines at each joint.
  cv.Fill(Offset(note, 3), kInk);
  cv.Fill(note, Vertical(10, Lighten(c, 0.3f), 90, Darken(c, 0.15f)));
  Gloss(cv, 26, 71, 6, 3);
}

void SoundIcon(Canvas& cv) {
  const Color c = Hex(0x4FA3FF);
  Shape body =
      Union(RoundRect(22, 50, 12, 14, 4), Offset(Polygon({{28, 38}, {52, 18}, {52, 82}, {28, 62}}), 2));
  // Both waves share the centre (56, 50) and reach 0.85 radians, about 49 degrees, above and below
  // the direction to the right.
  Shape waves = Union(Arc(56, 50, 16, -0.85f, 0.85f, 7), Arc(56, 50, 31, -0.85f, 0.85f, 7));
  Shape all = Union(body, waves);
  Shadow(cv, all);
  // One rim is filled for body and waves together, and then each gets its own colour on top.
  cv.Fill(Offset(all, 3), kInk);
  cv.Fill(body, Vertical(18, Lighten(c, 0.35f), 82, Darken(c, 0.1f)));
  cv.Fill(waves, Lighten(c, 0.55f));
  Gloss(cv, 36, 36, 6, 4);
}

// A switch: green with a tick and the knob right when on, grey with a ring and the knob left when off.
void ToggleSwitch(Canvas& cv, bool on) {
  const Color track = on ? Hex(0x5CCB5F) : Hex(0xB8B8C4);
  // Spans y 5 to 51, to fit the 56 units that this image is high. The gradient is dark at the top
  // and light at the bottom, the reverse of the knob's, so the track looks sunken.
  Shape pill = RoundRect(50, 28, 45, 23, 23);
  Shadow(cv, pill);
  cv.FillOutlined(pill, Vertical(5, Darken(track, 0.15f), 51, Lighten(track, 0.15f)), Darken(track, 0.5f),
                  2.5f);
  if (on)
    cv.Fill(Polyline({{20, 29}, {27, 36}, {39, 21}}, 6), kWhite);
  else
    cv.Fill(Ring(73, 28, 8, 3.5f), WithAlpha(kWhite, 0.95f));
  // The knob covers x 54 to 90 when on and 10 to 46 when off. The tick and the ring stand on the
  // side left free, so moving the knob means moving them too.
  const float kx = on ? 72 : 28;
  Shape knob = Circle(kx, 28, 18);
  Shadow(cv, knob, 2, 0.3f);
  cv.FillOutlined(knob, Vertical(10, kWhite, 46, Hex(0xE3E6EE)), Darken(track, 0.5f), 2);
  Gloss(cv, kx - 5, 19, 7, 3);
}

// A finger tapping, with a ripple for every tap and as many pips on its badge.
void TapIcon(Canvas& cv, int taps) {
  const Color ripple = Hex(0x4FA3FF);
  // Ripples go from the outermost inwards, growing and fading with i: the first has radii 20 by 7
  // at full strength, the second 33 by 11.5 at 0.7.
  for (int i = taps - 1; i >= 0; --i) {
    const float rx = 20 + 13 * i, ry = 7 + 4.5f * i;
    cv.Fill(Subtract(Ellipse(50, 86, rx, ry), Ellipse(50, 86, rx - 4.5f, ry - 3)),
            WithAlpha(ripple, 1 - 0.3f * i));
  }
  Shape hand = Union(Union(Segment({50, 34}, {50, 78}, 18), RoundRect(58, 28, 22, 18, 11)),
                     Segment({37, 20}, {33, 40}, 13));
  Shadow(cv, hand);
  cv.FillOutlined(hand, Linear({30, 0}, Lighten(kSkin, 0.3f), {80, 0}, Darken(kSkin, 0.08f)), Hex(0x6B3E26),
                  2.5f);
  cv.Fill(RoundRect(50, 74, 4, 4, 3), WithAlpha(kWhite, 0.55f));
  Shape badge = Circle(83, 20, 14);
  cv.FillOutlined(badge, Solid(Hex(0xFF6F91)), kWhite, 3);
  // One tap gives one centred pip and any other count gives two, so a further kind of tap needs
  // its own layout here.
  if (taps == 1) {
    cv.Fill(Circle(83, 20, 4.5f), kWhite);
  } else {
    cv.Fill(Circle(77.5f, 20, 3.8f), kWhite);
    cv.Fill(Circle(88.5f, 20, 3.8f), kWhite);
  }
}

// A golden star, for the rating prompt.
void StarIcon(Canvas& cv) {
  Shape star = Offset(Star(50, 53, 44, 20, 5, -kPi / 2), 4);
  Shadow(cv, star);
  cv.FillOutlined(star, Vertical(8, Lighten(kGold, 0.35f), 94, Darken(kGold, 0.15f)), Darken(kGold, 0.6f), 3);
  Gloss(cv, 40, 38, 9, 5);
}

void StageClearBadge(Canvas& cv) {
  const Color ribbon = Hex(0xE63946);
  Shape tailL = Offset(Polygon({{30, 62}, {44, 66}, {36, 94}, {29, 86}, {20, 90}}), 1);
  Shape tailR = Offset(Polygon({{70, 62}, {56, 66}, {64, 94}, {71, 86}, {80, 90}}), 1);
  // The ribbon tails come first, as the seal has to cover their upper ends.
  cv.FillOutlined(Union(tailL, tailR), Vertical(60, ribbon, 94, Darken(ribbon, 0.25f)), kInk, 2.5f);
  Shape seal = Offset(Star(50, 44, 40, 34, 16, 0), 1.5f);
  Shadow(cv, seal);
  cv.FillOutlined(seal, Vertical(4, Lighten(kGold, 0.3f), 84, Darken(kGold, 0.15f)), Darken(kGold, 0.6f),
                  2.5f);
  cv.Fill(Circle(50, 44, 27), Vertical(17, Hex(0x7AE582), 71, Hex(0x2D9C48)));
  cv.Fill(Ring(50, 44, 27, 2.5f), Darken(kGold, 0.45f));
  // The tick is stroked twice along the same points, wide and dark and then narrower and white,
  // which leaves a dark edge around it.
  std::vector<Vector2> check{{37, 45}, {47, 55}, {64, 34}};
  cv.Fill(Polyline(check, 11), Hex(0x1B5E20));
  cv.Fill(Polyline(check, 7), kWhite);
  Gloss(cv, 40, 26, 10, 4);
  Sparkle(cv, 86, 14, 7);
  Sparkle(cv, 12, 70, 5);
}

void WheelPointer(Canvas& cv) {
  // A disc and a triangle with its point down at y 94 are joined into one shape, so a single
  // outline and gradient cover both.
  Shape pin = Union(Circle(50, 34, 24), Polygon({{30, 46}, {70, 46}, {50, 94}}));
  Shadow(cv, pin);
  cv.FillOutlined(pin, Vertical(10, Lighten(kRed, 0.3f), 94, Darken(kRed, 0.2f)), kInk, 2.5f);
  cv.Fill(Circle(50, 34, 9), kWhite);
  Gloss(cv, 40, 22, 8, 4);
}

void Background(Canvas& cv, float w, float h, Color top, Color bottom) {
  // w and h are passed as half sizes, so the rectangle reaches well beyond the image on all sides
  // and its edges never show.
  cv.Fill(RoundRect(w / 2, h / 2, w, h, 0), Vertical(0, top, h, bottom));
  // Soft bubbles and tiny paw-dots; a fixed sequence, so the picture is the same every run.
  unsigned seed = 12345;
  // A linear congruential generator: the unsigned product wraps around by definition, and 16 bits
  // from bit 8 upwards give a value from 0 to 1, both included. It is local to the call, so
  // threads share no state.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xFFFF) / 65535.f;
  };
  for (int i = 0; i < 18; ++i) {
    // Four values are drawn per bubble: x, y, radius (6 to 22) and, in the fill, the opacity (0.06
    // to 0.12). Adding, removing or reordering a draw changes every bubble that follows.
    float x = next() * w, y = next() * h, r = 6 + next() * 16;
    cv.Fill(Circle(x, y, r), WithAlpha(kWhite, 0.06f + next() * 0.06f), r * 0.6f);
  }
  // Rows are 14 units apart, and every second one is shifted by half a step: the row at y 6 has
  // index 0 and starts at x 6, the row at y 20 has index 1 and starts at x 13.
  for (float y = 6; y < h; y += 14)
    for (float x = 6 + (static_cast<int>(y / 14) % 2) * 7; x < w; x += 14)
      cv.Fill(Circle(x, y, 0.9f), WithAlpha(kWhite, 0.1f));
}

// One image to draw. The scale is width / designWidth for both axes, so the height in design units
// follows from the pixel height and is not stored.
struct Job {
  std::string name;
  int width, height;  // pixels
  float designWidth;  // design units across
  // Runs later and possibly on another thread, so it must not change shared state, and whatever it
  // captures by reference has to live until all jobs are done.
  std::function<void(Canvas&)> paint;
};

}  // namespace

// Names without the "ui/" prefix, in the order in which GenerateUi lists its jobs. The two lists
// are kept by hand, so a new image has to be entered in both.
const std::vector<std::string_view>& UiImageNames() {
  static const std::vector<std::string_view> kNames{"panel",
                                                    "popup",
                                                    "button_normal",
                                                    "button_pressed",
                                                    "button_disabled",
                                                    "powerup_change_color",
                                                    "powerup_shuffle",
                                                    "powerup_rocket",
                                                    "powerup_bomb",
                                                    "coin",
                                                    "chest_closed",
                                                    "chest_open",
                                                    "gift_box",
                                                    "lock",
                                                    "add_badge",
                                                    "hand",
                                                    "music",
                                                    "sound",
                                                    "toggle_on",
                                                    "toggle_off",
                                                    "tap_single",
                                                    "tap_double",
                                                    "star",
                                                    "stage_clear",
                                                    "wheel_pointer",
                                                    "rocket",
                                                    "bomb",
                                                    "cover",
                                                    "background"};
  return kNames;
}

// Accepts the name with or without its prefix: both "ui/coin" and "coin" find the same image. The
// length is compared first, which guarantees that the comparison from position 3 stays inside the
// stored name. The pointer refers into images and is valid only until that vector changes; nullptr
// means no match.
const ArtImage* UiArt::Find(std::string_view name) const {
  for (const auto& img : images)
    if (img.name == name || (img.name.size() == name.size() + 3 && img.name.compare(0, 3, "ui/") == 0 &&
                             img.name.compare(3, std::string::npos, name) == 0))
      return &img;
  return nullptr;
}

// For names that must exist: same lookup as Find, but a miss throws instead of giving nullptr.
const ArtImage& UiArt::Get(std::string_view name) const {
  if (const ArtImage* img = Find(name)) return *img;
  throw std::out_of_range("No interface image " + std::string(name));
}

namespace {

// Every image GenerateUi makes, with its size and its drawing; the drawings refer to `params`.
std::vector<Job> Jobs(const UiArtParams& params, float scale) {
  auto px = [&](int v) { return std::max(4, static_cast<int>(std::lround(v * scale))); };
  const int icon = px(params.iconPixels);
  std::vector<Job> jobs;
  auto square = [&](std::string name, int size, std::function<void(Canvas&)> paint) {
    jobs.push_back({std::move(name), size, size, 100, std::move(paint)});
  };
  const float panelW = 100;
  jobs.push_back({"panel", px(params.panelPixels), px(params.panelPixels), panelW,
                  [&](Canvas& cv) { Panel(cv, 100, 100, params.panel); }});
  const float popupH = 100.f * params.popupHeight / params.popupWidth;
  jobs.push_back({"popup", px(params.popupWidth), px(params.popupHeight), 100,
                  [&, popupH](Canvas& cv) { Popup(cv, 100, popupH, params.panel); }});
  const float buttonW = 100.f * params.buttonWidth / params.buttonHeight;
  for (auto [name, pressed, disabled] :
       {std::tuple{"button_normal", false, false}, std::tuple{"button_pressed", true, false},
        std::tuple{"button_disabled", false, true}}) {
    // Buttons are drawn 100 units tall.
    jobs.push_back({name, px(params.buttonWidth), px(params.buttonHeight), buttonW,
                    [&params, buttonW, pressed = pressed, disabled = disabled](Canvas& cv) {
                      Button(
                          cv, buttonW,
                          disabled ? Hex(0xB8B8C4) : (pressed ? Darken(params.button, 0.12f) : params.button),
                          pressed);
                    }});
  }
  square("powerup_change_color", icon, ChangeColorIcon);
  square("powerup_shuffle", icon, ShuffleIcon);
  square("powerup_rocket", icon, [](Canvas& cv) { RocketDrawing(cv, 50, 44, true); });
  square("powerup_bomb", icon, [](Canvas& cv) { BombDrawing(cv, 44, 58, 32); });
  square("coin", icon, CoinIcon);
  square("chest_closed", icon, [](Canvas& cv) { ChestDrawing(cv, false); });
  square("chest_open", icon, [](Canvas& cv) { ChestDrawing(cv, true); });
  square("gift_box", icon, GiftDrawing);
  square("lock", icon, LockIcon);
  square("add_badge", px(params.iconPixels / 2), AddBadge);
  square("hand", icon, Hand);
  square("music", icon, MusicIcon);
  square("sound", icon, SoundIcon);
  // Switches are drawn 100 units wide and 56 tall.
  for (bool on : {true, false})
    jobs.push_back({on ? "toggle_on" : "toggle_off", icon, px(params.iconPixels * 56 / 100), 100,
                    [on](Canvas& cv) { ToggleSwitch(cv, on); }});
  square("tap_single", icon, [](Canvas& cv) { TapIcon(cv, 1); });
  square("tap_double", icon, [](Canvas& cv) { TapIcon(cv, 2); });
  square("star", icon, StarIcon);
  square("stage_clear", px(params.iconPixels * 2), StageClearBadge);
  square("wheel_pointer", icon, WheelPointer);
  jobs.push_back({"rocket", icon / 2, icon, 50, [](Canvas& cv) { RocketDrawing(cv, 25, 44, true); }});
  square("bomb", icon, [](Canvas& cv) { BombDrawing(cv, 44, 58, 32); });
  // Opaque: the interface sets its colour and alpha when it shows the cover.
  jobs.push_back(
      {"cover", 8, 8, 100, [](Canvas& cv) { cv.Fill(RoundRect(50, 50, 60, 60, 0), Color::Black()); }});
  const float bgH = 100.f * params.backgroundHeight / params.backgroundWidth;
  jobs.push_back({"background", px(params.backgroundWidth), px(params.backgroundHeight), 100,
                  [&params, bgH](Canvas& cv) {
                    Background(cv, 100, bgH, params.backgroundTop, params.backgroundBottom);
                  }});
  return jobs;
}

}  // namespace

std::vector<std::pair<std::string, ImageSize>> UiImageSizes(const UiArtParams& params, float scale) {
  std::vector<std::pair<std::string, ImageSize>> sizes;
  for (const Job& job : Jobs(params, scale))
    sizes.emplace_back("ui/" + job.name, ImageSize{job.width, job.height});
  return sizes;
}

UiArt GenerateUi(const UiArtParams& params, float scale, int ss) {
  const std::vector<Job> jobs = Jobs(params, scale);
  // The largest first, so that no worker is left with a big one at the end.
  std::vector<std::size_t> order(jobs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&jobs](std::size_t a, std::size_t b) {
    return jobs[a].width * jobs[a].height > jobs[b].width * jobs[b].height;
  });
  std::vector<std::shared_ptr<const PixelImage>> done(jobs.size());
  ParallelFor(jobs.size(), [&](std::size_t k) {
    const Job& job = jobs[order[k]];
    Canvas cv(job.width, job.height, job.width / job.designWidth, ss);
    job.paint(cv);
    done[order[k]] = std::make_shared<const PixelImage>(cv.ToImage());
  });
  UiArt out;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    out.images.push_back({"ui/" + jobs[i].name, std::move(done[i])});
  return out;
}

GeneratedArt GenerateArt(const TileArtParams& tiles, const UiArtParams& ui, float scale) {
  auto uiJob = Async([&] { return GenerateUi(ui, scale, tiles.supersample); });
  GeneratedArt art;
  art.tiles = GenerateTiles(tiles, scale);
  art.ui = uiJob.Get();
  return art;
}

}  // namespace Platform::Art
