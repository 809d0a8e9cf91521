/*
 * Turns shapes described by signed distance into anti-aliased pixels. The shape builders return a
 * distance closure together with a bounding box, and the combinators wrap those closures in new
 * ones, so nothing is computed until Canvas::Fill samples the result. Fill uses the box to limit
 * which pixels it visits and the distance to decide how much of each is covered, then blends the
 * paint into a premultiplied float buffer. Later fills lie over earlier ones, so the order of
 * calls is the stacking order, and ToImage converts the buffer at the end.
 */
#include "platform/art/Raster.h"

#include <algorithm>
#include <cmath>

namespace Platform::Art {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Projects the point on the line through a and b and clamps the position to the segment. Staying
// squared lets Polygon and Polyline compare many edges and take one root at the end. When a equals
// b the length is zero, so h stays 0 and the result is the distance to that point.
float SegmentDistance2(float px, float py, Vector2 a, Vector2 b) {
  float bax = b.x - a.x, bay = b.y - a.y;
  float pax = px - a.x, pay = py - a.y;
  float len2 = bax * bax + bay * bay;
  float h = len2 > 0 ? Clamp01((pax * bax + pay * bay) / len2) : 0;
  float dx = pax - bax * h, dy = pay - bay * h;
  return dx * dx + dy * dy;
}

float SegmentDistance(float px, float py, Vector2 a, Vector2 b) {
  return std::sqrt(SegmentDistance2(px, py, a, b));
}

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

Bounds PointsBounds(const std::vector<Vector2>& pts) {
  // Starts inside out so that the first point replaces all four sides; an empty list leaves the
  // box inverted.
  Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
  for (auto p : pts) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  return b;
}

}  // namespace

Bounds Bounds::Join(const Bounds& o) const {
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return Len(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
  float m = std::min(rx, ry);
  // Scaled circle distance: exact on the axes, a safe underestimate elsewhere.
  return {[=](float x, float y) {
            float k = Len((x - cx) / rx, (y - cy) / ry);
            return (k - 1) * m;
          },
          {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape RoundRect(float cx, float cy, float hw, float hh, float r) {
  // A radius larger than a half side would break the shape, so it is capped at the shorter one.
  r = std::min({r, hw, hh});
  return {[=](float x, float y) {
            // Measures from an inner box shrunk by r, then takes r off again, which rounds the
            // corners. For half sides 36 and 28 with r 15, the centre has qx -21 and qy -13,
            // giving 0 - 13 - 15 = -28, the depth below the nearest flat side.
            float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
            float outside = Len(std::max(qx, 0.f), std::max(qy, 0.f));
            return outside + std::min(std::max(qx, qy), 0.f) - r;
          },
          {cx - hw, cy - hh, cx + hw, cy + hh}};
}

Shape Polygon(std::vector<Vector2> pts) {
  Bounds b = PointsBounds(pts);
  return {[pts = std::move(pts)](float x, float y) {
            float d2 = 1e18f;
            bool inside = false;
            std::size_t n = pts.size();
            // Walks the edges with j trailing i, starting from the closing edge between the last
            // and first vertex. An empty list skips the loop and reports a point far outside.
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
              d2 = std::min(d2, SegmentDistance2(x, y, pts[j], pts[i]));
              const Vector2& a = pts[i];
              const Vector2& c = pts[j];
              // Even-odd test: each edge crossed by a ray to the right flips the state. The first
              // half of the condition is true only when the edge's ends lie on different sides of
              // y, so the division never sees a zero height.
              if ((a.y > y) != (c.y > y) && x < (c.x - a.x) * (y - a.y) / (c.y - a.y) + a.x) inside = !inside;
            }
            float d = std::sqrt(d2);
            return inside ? -d : d;
          },
          b};
}

Shape RegularPolygon(float cx, float cy, float r, int sides, float rotation) {
  std::vector<Vector2> pts;
  for (int i = 0; i < sides; ++i) {
    float a = rotation + 2 * kPi * i / sides;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Polygon(std::move(pts));
}

Shape Star(float cx, float cy, float ro, float ri, int points, float rotation) {
  std::vector<Vector2> pts;
  // Outer and inner corners alternate, half a step apart: 5 points give 10 vertices every 36
  // degrees. A rotation of -kPi / 2 puts the first tip at the top, since y points down.
  for (int i = 0; i < points * 2; ++i) {
    float a = rotation + kPi * i / points;
    float r = (i % 2) ? ri : ro;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Polygon(std::move(pts));
}

Shape Segment(Vector2 a, Vector2 b, float width) {
  float h = width / 2;
  return {[=](float x, float y) { return SegmentDistance(x, y, a, b) - h; },
          Bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.Grow(h)};
}

Shape Polyline(const std::vector<Vector2>& pts, float width) {
  float h = width / 2;
  return {[=](float x, float y) {
            float d2 = 1e18f;
            for (std::size_t i = 1; i < pts.size(); ++i)
              d2 = std::min(d2, SegmentDistance2(x, y, pts[i - 1], pts[i]));
            return std::sqrt(d2) - h;
          },
          PointsBounds(pts).Grow(h)};
}

Shape Arc(float cx, float cy, float r, float a0, float a1, float width) {
  float h = width / 2;
  // Angles are measured from the middle of the sweep, so one comparison with half covers both
  // ends.
  float mid = (a0 + a1) / 2, half = std::abs(a1 - a0) / 2;
  Vector2 e0{cx + r * std::cos(a0), cy + r * std::sin(a0)};
  Vector2 e1{cx + r * std::cos(a1), cy + r * std::sin(a1)};
  return {[=](float x, float y) {
            float a = std::atan2(y - cy, x - cx) - mid;
            // Wraps the difference into -pi to pi, so sweeps past the atan2 seam work. For an arc
            // from 1.1 pi to 1.9 pi, mid is 1.5 pi; a point straight above has angle -0.5 pi, the
            // difference is -2 pi and wraps to 0, well inside the sweep.
            a = std::remainder(a, 2 * kPi);
            if (std::abs(a) <= half) return std::abs(Len(x - cx, y - cy) - r) - h;
            // Outside the sweep the nearest part is one of the end points, which gives the round
            // caps.
            return std::min(Len(x - e0.x, y - e0.y), Len(x - e1.x, y - e1.y)) - h;
          },
          Bounds{cx - r, cy - r, cx + r, cy + r}.Grow(h)};
}

Shape Ring(float cx, float cy, float r, float width) {
  float h = width / 2;
  return {[=](float x, float y) { return std::abs(Len(x - cx, y - cy) - r) - h; },
          Bounds{cx - r, cy - r, cx + r, cy + r}.Grow(h)};
}

Shape HalfPlane(Vector2 point, Vector2 outward, Bounds bounds) {
  // The direction is scaled to unit length so the dot product is a true distance; outward must not
  // be the zero vector.
  float len = Len(outward.x, outward.y);
  Vector2 n{outward.x / len, outward.y / len};
  return {[=](float x, float y) { return (x - point.x) * n.x + (y - point.y) * n.y; }, bounds};
}

Shape Sector(float cx, float cy, float r, float mid, float half) {
  Shape disc = Circle(cx, cy, r);
  if (half >= 3.14159f) return disc;
  // Inside both edges' half-planes; a lower bound of the distance, which is all the filler needs.
  Vector2 e0{std::cos(mid - half), std::sin(mid - half)}, e1{std::cos(mid + half), std::sin(mid + half)};
  // Both normals point away from the slice. For mid 0 and half 45 degrees, a's normal is about
  // (-0.71, -0.71), so a point to the right of the centre gets a negative value and counts as
  // inside.
  Shape a = HalfPlane({cx, cy}, {e0.y, -e0.x}, disc.bounds);
  Shape b = HalfPlane({cx, cy}, {-e1.y, e1.x}, disc.bounds);
  // Beyond 90 degrees to each side the slice is concave at the centre, so being on the inner side
  // of either edge is enough; a narrower slice needs both.
  if (half > 1.5708f) return Intersect(disc, Union(a, b));
  return Intersect(disc, Intersect(a, b));
}

Shape Union(Shape a, Shape b) {
  Bounds bb = a.bounds.Join(b.bounds);
  return {
      [a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::min(a(x, y), b(x, y)); },
      bb};
}

Shape Subtract(Shape a, Shape b) {
  // Cutting can only take area away from a, so its box still holds. Negating b's distance swaps
  // its inside and outside.
  Bounds bb = a.bounds;
  return {
      [a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::max(a(x, y), -b(x, y)); },
      bb};
}

Shape Intersect(Shape a, Shape b) {
  Bounds bb{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
            std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
  return {
      [a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::max(a(x, y), b(x, y)); },
      bb};
}

Shape Offset(Shape s, float d) {
  // Only growth widens the box. A shrunk shape keeps its old one, which costs some extra samples
  // but changes no pixel.
  Bounds bb = s.bounds.Grow(std::max(d, 0.f));
  return {[f = std::move(s.sdf), d](float x, float y) { return f(x, y) - d; }, bb};
}

Shape Translate(Shape s, float dx, float dy) {
  Bounds bb{s.bounds.x0 + dx, s.bounds.y0 + dy, s.bounds.x1 + dx, s.bounds.y1 + dy};
  // The sample point moves the opposite way to the shape, so the original closure can be used
  // unchanged.
  return {[f = std::move(s.sdf), dx, dy](float x, float y) { return f(x - dx, y - dy); }, bb};
}

Shape Rotate(Shape s, float cx, float cy, float angle) {
  float c = std::cos(angle), sn = std::sin(angle);
  // Bounds of the rotated box corners.
  std::vector<Vector2> corners;
  for (auto [x, y] : {std::pair{s.bounds.x0, s.bounds.y0}, std::pair{s.bounds.x1, s.bounds.y0},
                      std::pair{s.bounds.x0, s.bounds.y1}, std::pair{s.bounds.x1, s.bounds.y1}})
    corners.push_back({cx + (x - cx) * c - (y - cy) * sn, cy + (x - cx) * sn + (y - cy) * c});
  return {[f = std::move(s.sdf), cx, cy, c, sn](float x, float y) {
            float dx = x - cx, dy = y - cy;
            // The query point is turned back by the angle, while the corners above were turned
            // forward. The two must stay inverse to each other, or the box would clip the shape.
            return f(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
          },
          PointsBounds(corners)};
}

Paint Solid(Color c) {
  return [c](float, float) { return c; };
}

Paint Linear(Vector2 p0, Color c0, Vector2 p1, Color c1) {
  float dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
  // Projects the point on the line from p0 to p1 and holds the end colours beyond them. The two
  // points must differ, as len2 is the divisor.
  return [=](float x, float y) { return Mix(c0, c1, Clamp01(((x - p0.x) * dx + (y - p0.y) * dy) / len2)); };
}

Paint Radial(Vector2 centre, float radius, Color inner, Color outer) {
  return
      [=](float x, float y) { return Mix(inner, outer, Clamp01(Len(x - centre.x, y - centre.y) / radius)); };
}

Color Hex(unsigned rgb, float alpha) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, alpha};
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The white target takes on the alpha of c, so mixing shifts the colour and leaves transparency as
// it was.
Color Lighten(Color c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
Color Darken(Color c, float t) { return Mix(c, {0, 0, 0, c.a}, t); }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// At least one sample per axis is kept, because Fill divides by the square of that count. The
// buffer starts at zero, which is fully transparent.
Canvas::Canvas(int width, int height, float unit, int supersample)
    : _w(width),
      _h(height),
      _unit(unit),
      _ss(std::max(1, supersample)),
      _px(static_cast<std::size_t>(width) * height * 4, 0.f) {}

// Works in pixels while shapes and paints use design units, with _unit converting between them.
// The area is the shape's box plus the feather, clipped to the canvas, and is handled in 8 by 8
// blocks so that large empty or full areas need few distance calls.
void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity, float feather) {
  Bounds b = shape.bounds.Grow(feather);
  int x0 = std::max(0, static_cast<int>(std::floor(b.x0 * _unit)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(b.y0 * _unit)) - 1);
  int x1 = std::min(_w, static_cast<int>(std::ceil(b.x1 * _unit)) + 1);
  int y1 = std::min(_h, static_cast<int>(std::ceil(b.y1 * _unit)) + 1);
  const float inv = 1.f / _unit;
  const float edge = 0.75f;  // pixels: past half a diagonal from the edge a pixel is wholly in or out
  const float featherPx = feather * _unit;
  // How far from the edge a pixel can still be partly covered. A feather is centred on the edge,
  // so half of it lies on each side.
  const float reach = featherPx > 0 ? featherPx / 2 : edge;
  auto blend = [&](int px, int py, float cover) {
    // Paint is sampled once at the pixel centre, even where the coverage comes from several
    // samples.
    float cx = (px + 0.5f) * inv, cy = (py + 0.5f) * inv;
    Color c = paint(cx, cy);
    BlendOver(&_px[(static_cast<std::size_t>(py) * _w + px) * 4], c, Clamp01(c.a * cover * opacity));
  };
  // Blocks wholly inside or outside are settled by one distance at their centre: the distance
  // functions never overstate how far the edge is.
  constexpr int kBlock = 8;
  // Half the diagonal of a block plus the reach: without feather 8 * 0.7072 + 0.75, about 6.41
  // pixels. A centre farther out than that means no pixel is touched, and one deeper in means that
  // all are fully covered.
  const float blockReach = kBlock * 0.7072f + reach;
  for (int by = y0; by < y1; by += kBlock) {
    for (int bx = x0; bx < x1; bx += kBlock) {
      const int ex = std::min(bx + kBlock, x1), ey = std::min(by + kBlock, y1);
      float d = shape.sdf((bx + ex) * 0.5f * inv, (by + ey) * 0.5f * inv) * _unit;
      if (d > blockReach) continue;
      const bool solid = d < -blockReach;
      for (int py = by; py < ey; ++py) {
        for (int px = bx; px < ex; ++px) {
          if (solid) {
            blend(px, py, 1);
            continue;
          }
          float pd = shape.sdf((px + 0.5f) * inv, (py + 0.5f) * inv) * _unit;
          float cover;
          if (featherPx > 0) {
            // Coverage is a half on the edge itself and falls in a straight line to 0 half a
            // feather outside, rising to 1 half a feather inside.
            cover = Clamp01(0.5f - pd / featherPx);
          } else if (pd > edge) {
            continue;
          } else if (pd < -edge) {
            cover = 1;
          } else {
            // Only pixels near the edge pay for the sample grid. With _ss at 4 there are 16
            // samples, and 10 hits give a coverage of 0.625.
            int hits = 0;
            for (int sy = 0; sy < _ss; ++sy)
              for (int sx = 0; sx < _ss; ++sx)
                if (shape.sdf((px + (sx + 0.5f) / _ss) * inv, (py + (sy + 0.5f) / _ss) * inv) < 0) ++hits;
            cover = static_cast<float>(hits) / (_ss * _ss);
          }
          if (cover > 0) blend(px, py, cover);
        }
      }
    }
  }
}

void Canvas::FillOutlined(const Shape& shape, const Paint& paint, Color rim, float rimWidth) {
  // The enlarged shape goes down first and the paint then covers its middle. With an opaque paint
  // just a ring rimWidth wide stays visible; a translucent one lets the rim colour show through.
  Fill(Offset(shape, rimWidth), rim);
  Fill(shape, paint);
}

Canvas::Canvas(const PixelImage& picture, float unit, int supersample)
    : Canvas(picture.width, picture.height, unit, supersample) {
  // Blending works on premultiplied colour, so the picture is converted on the way in and ToImage
  // reverses it.
  for (std::size_t i = 0; i < static_cast<std::size_t>(_w) * _h; ++i)
    Premultiply(&picture.rgba[i * 4], &_px[i * 4]);
}

PixelImage Canvas::ToImage() const {
  PixelImage img(_w, _h);
  for (std::size_t i = 0; i < static_cast<std::size_t>(_w) * _h; ++i)
    Unpremultiply(&_px[i * 4], &img.rgba[i * 4]);
  return img;
}

}  // namespace Platform::Art
