#pragma once

// A small CPU rasterizer: shapes are signed distance functions (negative inside) in design units;
// edge pixels are supersampled, so everything comes out anti-aliased at any pixel size.

#include <functional>
#include <vector>

#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

namespace Platform::Art {

using Sdf = std::function<float(float x, float y)>;

struct Bounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Bounds Grow(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  Bounds Join(const Bounds& o) const;
};

struct Shape {
  Sdf sdf;
  Bounds bounds;
};

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float cx, float cy, float halfW, float halfH, float radius);
// Any simple polygon, vertices in order.
Shape Polygon(std::vector<Vector2> points);
Shape RegularPolygon(float cx, float cy, float r, int sides, float rotation);
Shape Star(float cx, float cy, float rOuter, float rInner, int points, float rotation);
// A stroked line with round caps.
Shape Segment(Vector2 a, Vector2 b, float width);
Shape Polyline(const std::vector<Vector2>& points, float width);
// A stroked circular arc from angle a0 to a1 (radians, clockwise on screen since y points down).
Shape Arc(float cx, float cy, float r, float a0, float a1, float width);
Shape Ring(float cx, float cy, float r, float width);
// Points whose distance along `outward` from `point` is negative; bounds limit where it is painted.
Shape HalfPlane(Vector2 point, Vector2 outward, Bounds bounds);
// A pie slice of a disc centred on angle `mid`, `half` radians to each side.
Shape Sector(float cx, float cy, float r, float mid, float half);

Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
// Grows (d > 0) or shrinks the shape.
Shape Offset(Shape s, float d);
Shape Translate(Shape s, float dx, float dy);
Shape Rotate(Shape s, float cx, float cy, float angle);

using Paint = std::function<Color(float x, float y)>;

Paint Solid(Color c);
Paint Linear(Vector2 p0, Color c0, Vector2 p1, Color c1);
Paint Radial(Vector2 centre, float radius, Color inner, Color outer);

Color Hex(unsigned rgb, float alpha = 1);
Color Mix(Color a, Color b, float t);
Color Lighten(Color c, float t);
Color Darken(Color c, float t);
Color WithAlpha(Color c, float a);

class Canvas {
 public:
  // A canvas of w x h pixels showing w/unit x h/unit design units.
  Canvas(int width, int height, float unit, int supersample = 4);
  // A canvas that starts as `picture`; what is painted next goes over it.
  explicit Canvas(const PixelImage& picture, float unit = 1, int supersample = 4);

  // Paints the shape; feather > 0 gives a soft edge that wide (design units), for glows and shadows.
  void Fill(const Shape& shape, const Paint& paint, float opacity = 1, float feather = 0);
  void Fill(const Shape& shape, Color color, float feather = 0) { Fill(shape, Solid(color), 1, feather); }
  // Paints the shape with a dark rim of the given width drawn first.
  void FillOutlined(const Shape& shape, const Paint& paint, Color rim, float rimWidth);

  int Width() const { return _w; }
  int Height() const { return _h; }
  float Unit() const { return _unit; }
  PixelImage ToImage() const;

 private:
  int _w, _h;
  float _unit;
  int _ss;
  std::vector<float> _px;  // premultiplied RGBA
};

}  // namespace Platform::Art
