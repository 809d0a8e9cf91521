#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/engine/EngineInternals.h"
#include "platform/engine/Space.h"

namespace Platform::Engine {

namespace {

// Built on the first call and then shared by images without a sprite; the static keeps it alive
// between frames. White leaves the item's own colour to decide the result.
std::shared_ptr<Texture> WhiteTexture() {
  static auto tex = [] {
    PixelImage img(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), 255);
    return std::make_shared<Texture>(std::move(img));
  }();
  return tex;
}

std::shared_ptr<Texture> DotTexture() {
  static auto tex = [] {
    PixelImage img(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
        // Alpha falls linearly with distance from the centre, and the factor 1.6 below widens the
        // opaque core: up to 0.375 of the radius (6 of 16 pixels) it stays 255, at half the radius
        // it is 0.8 * 255 = 204, and at the rim 0.
        float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
        auto* p = img.At(x, y);
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<std::uint8_t>(std::lround(255 * std::min(1.f, a * 1.6f)));
      }
    return std::make_shared<Texture>(std::move(img));
  }();
  return tex;
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

Color Grey(Color c) {
  const float y = Luma(c.r, c.g, c.b);
  return {y, y, y, c.a};
}

const std::shared_ptr<Texture>& Greyed(const std::shared_ptr<Texture>& tex) {
  if (!tex->greyed) {
    PixelImage img = tex->Image();
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
      const float y = Luma(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]);
      img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] =
          static_cast<std::uint8_t>(std::lround(std::min(255.f, y)));
    }
    tex->greyed = std::make_shared<Texture>(std::move(img));
  }
  return tex->greyed;
}

// The sliced picture at `w` x `h` pixels: its middle row and column repeated. Turned, nine parts
// would not meet edge to edge.
const std::shared_ptr<Texture>& Stretched(const std::shared_ptr<Texture>& tex, const SliceBorder& b, int w,
                                          int h) {
  const PixelImage& in = tex->Image();
  w = std::max(w, b.left + b.right + 1), h = std::max(h, b.top + b.bottom + 1);
  if (tex->stretched && tex->stretched->Width() == w && tex->stretched->Height() == h) return tex->stretched;
  auto source = [](int at, int size, int first, int last, int inSize) {
    if (first == 0 && last == 0) return std::min(inSize - 1, at * inSize / size);
    return at < first ? at : at >= size - last ? inSize - (size - at) : first;
  };
  PixelImage img(w, h);
  for (int y = 0; y < h; ++y) {
    const int sy = source(y, h, b.top, b.bottom, in.height);
    for (int x = 0; x < w; ++x) {
      const int sx = source(x, w, b.left, b.right, in.width);
      std::copy(in.At(sx, sy), in.At(sx, sy) + 4, img.At(x, y));
    }
  }
  tex->stretched = std::make_shared<Texture>(std::move(img));
  return tex->stretched;
}

// What an interface node hands down to its children.
struct UiState {
  int order;
  float alpha;
  bool blocks;
  bool clipped;
  SDL_Rect clip;
  // Below a button that can not be pressed.
  bool greyed = false;
};

// What is below a scroll view shows only inside its rectangle on screen.
void ClipToScrollView(const Affine& M, Vector2 rmin, Vector2 rmax, UiState& st) {
  // All four corners are transformed because the view may be rotated; the clip is then their
  // upright bounding box.
  Vector2 corners[4] = {{rmin.x, rmin.y}, {rmax.x, rmin.y}, {rmin.x, rmax.y}, {rmax.x, rmax.y}};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto& c : corners) {
    Vector2 p = Space::CanvasToScreen(M.Apply(c));
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
             static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
  if (st.clipped) {
    SDL_Rect both;
    // Nested views show only their overlap. Without one, the empty rectangle keeps the content
    // clipped to nothing, since clipped still becomes true below.
    if (!SDL_IntersectRect(&st.clip, &r, &both)) both = {0, 0, 0, 0};
    r = both;
  }
  st.clipped = true;
  st.clip = r;
}

// Gathers one frame's items in tree order, the world's and the interface's apart, and merges them by
// sorting order. Hit testing needs only the interface's rectangles, so it skips the world and texts'
// pictures.
class DrawListBuilder {
 public:
  // Gathers into `world` and `ui`, whose storage is kept from frame to frame.
  DrawListBuilder(bool forHit, std::vector<DrawItem>& world, std::vector<DrawItem>& ui)
      : _m(Space::Get()), _ppu(Space::PixelsPerUnit()), _forHit(forHit), _world(world), _ui(ui) {
    _world.clear();
    _ui.clear();
  }
  void AddScene(Scene& scene);
  void Finish(std::vector<DrawItem>& out);

 private:
  void VisitWorld(Node& n, const Affine& parent);
  void AddWorldItem(Node& n, const Affine& M, Vector2 localCenter, Vector2 localSize,
                    std::shared_ptr<Texture> tex, Color c, int order, bool flipX);
  void AddSprite(Node& n, const Affine& M, const SpriteRenderer& sr);
  void AddParticles(Node& n, const ParticleBurst& pb);
  void AddText(Text& t, Node& n, const Affine& M, bool inCanvas, int order, float alpha, const UiState* st);
  void VisitRootCanvas(Node& n, const Canvas& c);
  void VisitInterface(Node& n, const Affine& parent, UiState st);
  void AddImage(Node& n, const Affine& M, const Image& img, const Button* button, Vector2 rmin, Vector2 rmax,
                const UiState& st);
  void AddTextHitArea(Node& n, const Text& t, const UiState& st);

  const SpaceMapping& _m;
  const float _ppu;
  const bool _forHit;
  // Runs across both lists and both scenes, so no two items of one build share a number.
  int _seq = 0;
  std::vector<DrawItem>& _world;
  std::vector<DrawItem>& _ui;
};

// Passes over each top-level node twice: VisitWorld stops at any canvas, then the search picks out
// the root canvases that it left.
void DrawListBuilder::AddScene(Scene& scene) {
  Node& root = scene.Root();
  for (std::size_t i = 0; i < root.ChildCount(); ++i) {
    Node& top = *root.Child(i);
    VisitWorld(top, Affine{});
    // Canvases may sit anywhere in the tree; only root canvases start an interface layout.
    top.Visit(
        [&](Node& n) {
          // This search reaches canvases directly rather than through their parents, and
          // VisitInterface checks only the node's own flag, so an inactive ancestor has to be
          // caught here.
          if (auto* c = n.GetComponent<Canvas>(); c && c->IsRoot() && n.ActiveInHierarchy())
            VisitRootCanvas(n, *c);
        },
        true);
  }
}

void DrawListBuilder::Finish(std::vector<DrawItem>& out) {
  // Sequence numbers are unique, so this is the stable order without the buffer a stable sort takes.
  auto bySort = [](const DrawItem& a, const DrawItem& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  };
  std::sort(_world.begin(), _world.end(), bySort);
  std::sort(_ui.begin(), _ui.end(), bySort);
  // One order for both: a sprite above the interface's order draws over it (a tile lifted above the
  // cover); at equal order the interface stays on top.
  out.clear();
  out.reserve(_world.size() + _ui.size());
  // On a tie, merge takes from the first range, which puts the world item beneath: world orders 0,
  // 5 and interface orders 0, 3 give world 0, interface 0, interface 3, world 5. The comparison
  // leaves out seq on purpose, as an interface item visited earlier would otherwise sink below a
  // world item of equal order.
  std::merge(std::make_move_iterator(_world.begin()), std::make_move_iterator(_world.end()),
             std::make_move_iterator(_ui.begin()), std::make_move_iterator(_ui.end()),
             std::back_inserter(out), [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
  // No texture or node is held past the frame.
  _world.clear();
  _ui.clear();
}

// World objects: everything not below a canvas.
void DrawListBuilder::VisitWorld(Node& n, const Affine& parent) {
  // Returning here drops the whole subtree, whereas a disabled component below drops only its own
  // drawing.
  if (!n.ActiveSelf() || n.IsDestroyed()) return;
  if (n.GetComponent<Canvas>()) return;
  Affine M = parent * n.LocalMatrix();
  if (!_forHit) {
    for (auto& comp : n.Components()) {
      if (!comp->Enabled()) continue;
      if (auto* sr = dynamic_cast<SpriteRenderer*>(comp.get()); sr && sr->sprite && sr->sprite->texture)
        AddSprite(n, M, *sr);
      else if (auto* pb = dynamic_cast<ParticleBurst*>(comp.get()))
        AddParticles(n, *pb);
      else if (auto* t = dynamic_cast<Text*>(comp.get()))
        AddText(*t, n, M, false, t->sortingOrder, 1, nullptr);
    }
  }
  for (std::size_t i = 0; i < n.ChildCount(); ++i) VisitWorld(*n.Child(i), M);
}

// Converts a rectangle in the space of M to a screen-space centre, size and angle. Sizes are made
// positive, and mirroring moves into the flip flags: a sprite 1 unit wide at scale -1.3 with 100
// pixels per unit becomes 130 pixels wide and flipped.
void DrawListBuilder::AddWorldItem(Node& n, const Affine& M, Vector2 localCenter, Vector2 localSize,
                                   std::shared_ptr<Texture> tex, Color c, int order, bool flipX) {
  DrawItem d;
  d.order = order;
  d.seq = _seq++;
  d.texture = std::move(tex);
  Vector2 s = M.Scale();
  d.center = Space::WorldToScreen(M.Apply(localCenter));
  d.size = {std::abs(localSize.x * s.x) * _ppu, std::abs(localSize.y * s.y) * _ppu};
  // The sign changes because angles are measured with y up in node space and y down on screen.
  d.angle = -M.RotationDegrees();
  // A flipped sprite on a mirrored node comes out unflipped, as the two cancel.
  d.flipX = flipX != (s.x < 0);
  d.flipY = s.y < 0;
  d.color = c;
  d.node = &n;
  _world.push_back(std::move(d));
}

void DrawListBuilder::AddSprite(Node& n, const Affine& M, const SpriteRenderer& sr) {
  Vector2 size = sr.sprite->WorldSize();
  // The pivot sits at the node's origin, so the centre is offset from it: a 2 x 1 sprite with
  // pivot (0, 0) has its centre at (1, 0.5).
  Vector2 center{(0.5f - sr.sprite->pivot.x) * size.x, (0.5f - sr.sprite->pivot.y) * size.y};
  AddWorldItem(n, M, center, size, sr.sprite->texture, sr.color, sr.sortingOrder, sr.flipX);
}

void DrawListBuilder::AddParticles(Node& n, const ParticleBurst& pb) {
  auto tex = pb.settings.sprite && pb.settings.sprite->texture ? pb.settings.sprite->texture : DotTexture();
  for (auto& p : pb.Particles()) {
    // Share of the lifetime used up; a lifetime of zero counts as finished instead of dividing by
    // zero. With the default scales, u = 0.5 gives 0.15 times the particle's own size.
    float u = pb.settings.lifetime > 0 ? p.age / pb.settings.lifetime : 1;
    float sz = (pb.settings.startScale + (pb.settings.endScale - pb.settings.startScale) * u) * p.size;
    Color c = pb.settings.color;
    if (pb.settings.fade) c.a *= 1 - u;
    // The matrix is built from the particle alone, without the node's, because particle positions
    // are already in world space.
    AddWorldItem(n, Affine::Trs(p.position, p.angle, {1, 1}), {}, {sz, sz}, tex, c, pb.settings.sortingOrder,
                 false);
  }
}

void DrawListBuilder::AddText(Text& t, Node& n, const Affine& M, bool inCanvas, int order, float alpha,
                              const UiState* st) {
  float raster = inCanvas ? _m.canvasScale : _ppu / 100.f;
  float unit = inCanvas ? 1.f : 0.01f;  // local units per text pixel at raster 1
  Vector2 rmin{}, rmax{};
  if (n.IsRect()) n.LocalRect(rmin, rmax);
  LayoutText(t, raster, {(rmax.x - rmin.x) / unit * raster, (rmax.y - rmin.y) / unit * raster});
  Vector2 block{t.layout.size.x / raster * unit, t.layout.size.y / raster * unit};
  int col = static_cast<int>(t.align) % 3, row = static_cast<int>(t.align) / 3;
  float left = col == 0 ? rmin.x : col == 1 ? (rmin.x + rmax.x - block.x) / 2 : rmax.x - block.x;
  float top = row == 0 ? rmax.y : row == 1 ? (rmin.y + rmax.y + block.y) / 2 : rmin.y + block.y;
  Vector2 s = M.Scale();
  auto place = [&](const Text::Piece& p, Vector2 shift, Color c) {
    if (!p.texture) return;
    Vector2 size{p.texture->Width() / raster * unit, p.texture->Height() / raster * unit};
    Vector2 center{left + p.offset.x / raster * unit + size.x / 2 + shift.x,
                   top - p.offset.y / raster * unit - size.y / 2 + shift.y};
    DrawItem d;
    d.order = order;
    d.seq = _seq++;
    d.texture = p.texture;
    Vector2 c2 = M.Apply(center);
    float k = inCanvas ? _m.canvasScale : _ppu;
    d.center = inCanvas ? Space::CanvasToScreen(c2) : Space::WorldToScreen(c2);
    d.size = {std::abs(size.x * s.x) * k, std::abs(size.y * s.y) * k};
    d.angle = -M.RotationDegrees();
    d.color = c;
    d.color.a *= alpha;
    d.node = &n;
    if (st) {
      d.clipped = st->clipped;
      d.clip = st->clip;
    }
    (inCanvas ? _ui : _world).push_back(std::move(d));
  };
  Color base = t.color;
  auto shown = [greyed = st && st->greyed](Color c) { return greyed ? Grey(c) : c; };
  if (t.shadowOffset.x != 0 || t.shadowOffset.y != 0)
    for (auto& p : t.layout.pieces)
      if (!p.outline) place(p, t.shadowOffset * unit, shown(Mul(t.shadowColor, {1, 1, 1, base.a})));
  for (auto& p : t.layout.pieces) {
    Color c = p.outline
                  ? Color{t.outlineColor.r, t.outlineColor.g, t.outlineColor.b, t.outlineColor.a * base.a}
                  : Mul(p.color, base);
    place(p, {}, shown(c));
  }
}

void DrawListBuilder::VisitRootCanvas(Node& n, const Canvas& c) {
  auto& r = n.Rect();
  r.pivot = {0, 0};
  r.anchorMin = r.anchorMax = {0, 0};
  r.anchoredPosition = Space::SafeOrigin();
  r.sizeDelta = Space::SafeSize();
  n.SetLocalScale({1, 1, 1});
  n.SetLocalRotation(0);
  VisitInterface(n, Affine{}, UiState{c.sortingOrder, 1, true, false, {}});
}

void DrawListBuilder::VisitInterface(Node& n, const Affine& parent, UiState st) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return;
  Affine M = parent * n.LocalMatrix();
  if (auto* c = n.GetComponent<Canvas>(); c && (c->overrideSorting || c->IsRoot()))
    st.order = c->sortingOrder;
  if (auto* g = n.GetComponent<CanvasGroup>(); g && g->Enabled()) {
    st.alpha *= g->alpha;
    st.blocks = st.blocks && g->blocksRaycasts;
  }
  Vector2 rmin, rmax;
  n.LocalRect(rmin, rmax);
  auto* button = n.GetComponent<Button>();
  if (button && !button->IsInteractable()) st.greyed = true;
  for (auto& comp : n.Components()) {
    if (!comp->Enabled()) continue;
    if (auto* img = dynamic_cast<Image*>(comp.get())) {
      AddImage(n, M, *img, button, rmin, rmax, st);
    } else if (auto* t = dynamic_cast<Text*>(comp.get())) {
      if (_forHit)
        AddTextHitArea(n, *t, st);
      else
        AddText(*t, n, M, true, st.order, st.alpha, &st);
    }
  }
  if (n.GetComponent<ScrollView>()) ClipToScrollView(M, rmin, rmax, st);
  for (std::size_t i = 0; i < n.ChildCount(); ++i) VisitInterface(*n.Child(i), M, st);
}

void DrawListBuilder::AddImage(Node& n, const Affine& M, const Image& img, const Button* button, Vector2 rmin,
                               Vector2 rmax, const UiState& st) {
  DrawItem d;
  d.order = st.order;
  d.seq = _seq++;
  d.texture = img.sprite && img.sprite->texture ? img.sprite->texture : WhiteTexture();
  if (st.greyed && !_forHit) d.texture = Greyed(d.texture);
  Vector2 s = M.Scale();
  d.center = Space::CanvasToScreen(M.Apply({(rmin.x + rmax.x) / 2, (rmin.y + rmax.y) / 2}));
  d.size = {std::abs((rmax.x - rmin.x) * s.x) * _m.canvasScale,
            std::abs((rmax.y - rmin.y) * s.y) * _m.canvasScale};
  d.angle = -M.RotationDegrees();
  d.color = st.greyed ? Grey(img.color) : img.color;
  if (button)
    d.color = Mul(d.color, !button->IsInteractable() ? button->disabledTint
                           : button->pressed         ? button->pressedTint
                                                     : Color::White());
  d.color.a *= st.alpha;
  d.clipped = st.clipped;
  d.clip = st.clip;
  d.node = &n;
  d.raycast = img.raycastTarget && st.blocks;
  const SliceBorder border = img.sprite && img.sprite->texture ? img.sprite->border : SliceBorder{};
  if (!border.Any() || _forHit) {
    _ui.push_back(std::move(d));
    return;
  }
  const float unit = 100 / img.sprite->pixelsPerUnit;  // canvas units per texture pixel
  if (std::abs(d.angle) >= 0.01f) {
    d.texture = Stretched(d.texture, border, static_cast<int>(std::lround((rmax.x - rmin.x) / unit)),
                          static_cast<int>(std::lround((rmax.y - rmin.y) / unit)));
    _ui.push_back(std::move(d));
    return;
  }
  // Nine parts, each a copy of the item with its own place, size and part of the texture. Along each
  // axis: the sides at the canvas's scale (shrunk alike when the rectangle is too small for them),
  // and the middle stretched.
  const Texture& tex = *d.texture;
  auto cuts = [unit](float lo, float hi, int first, int last, float out[4]) {
    const float sides = (first + last) * unit, room = hi - lo;
    const float f = sides > room && sides > 0 ? room / sides : 1;
    out[0] = lo, out[1] = lo + first * unit * f, out[2] = hi - last * unit * f, out[3] = hi;
  };
  float xs[4], ys[4];
  cuts(rmin.x, rmax.x, border.left, border.right, xs);
  // Canvas y grows up and texture rows down: the texture's top is the rectangle's top.
  cuts(rmin.y, rmax.y, border.bottom, border.top, ys);
  const int tx[4] = {0, border.left, tex.Width() - border.right, tex.Width()};
  const int ty[4] = {tex.Height(), tex.Height() - border.bottom, border.top, 0};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const SDL_Rect source{tx[i], ty[j + 1], tx[i + 1] - tx[i], ty[j] - ty[j + 1]};
      if (source.w <= 0 || source.h <= 0 || xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      DrawItem part = d;
      part.seq = _seq++;
      part.source = source;
      part.center = Space::CanvasToScreen(M.Apply({(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2}));
      part.size = {std::abs((xs[i + 1] - xs[i]) * s.x) * _m.canvasScale,
                   std::abs((ys[j + 1] - ys[j]) * s.y) * _m.canvasScale};
      _ui.push_back(std::move(part));
    }
}

// Text draws nothing for hit testing, but may still catch touches over its rectangle.
void DrawListBuilder::AddTextHitArea(Node& n, const Text& t, const UiState& st) {
  if (!t.raycastTarget || !st.blocks) return;
  DrawItem d;
  d.order = st.order;
  d.seq = _seq++;
  // Centre and size stay unset because InterfaceHit measures the node's rectangle itself.
  d.node = &n;
  d.raycast = true;
  d.clipped = st.clipped;
  d.clip = st.clip;
  _ui.push_back(std::move(d));
}

}  // namespace

// The persistent scene is added second, so it lies on top at equal order within the same list. The
// working lists belong to the engine and are cleared by each builder, so two builds must not
// overlap.
void Engine::BuildDrawList(std::vector<DrawItem>& out, bool forHit) {
  DrawListBuilder list(forHit, _sdl->worldItems, _sdl->uiItems);
  list.AddScene(*_scene);
  list.AddScene(*_persistent);
  list.Finish(out);
}

// Returns the topmost node that catches touches at the point, or null. A rejected candidate does
// not end the search; the items beneath it still get their turn.
Node* Engine::InterfaceHit(Vector2 screen) {
  std::vector<DrawItem> items;
  BuildDrawList(items, true);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->raycast || !it->node) continue;
    if (it->clipped) {
      SDL_Point p{static_cast<int>(screen.x), static_cast<int>(screen.y)};
      if (!SDL_PointInRect(&p, &it->clip)) continue;
    }
    // Bringing the point into the node's own space lets a plain rectangle test serve rotated and
    // scaled elements too.
    Vector2 local = it->node->WorldMatrix().Inverse().Apply(Space::ScreenToCanvas(screen));
    Vector2 rmin, rmax;
    it->node->LocalRect(rmin, rmax);
    if (local.x >= rmin.x && local.x <= rmax.x && local.y >= rmin.y && local.y <= rmax.y) return it->node;
  }
  return nullptr;
}

bool Engine::IsOverInterface(Vector2 screen) { return InterfaceHit(screen) != nullptr; }

}  // namespace Platform::Engine
