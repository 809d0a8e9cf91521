#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"
#include "platform/random/Random.h"

namespace Platform::Engine {

// Pixels that become a GPU texture the first time they are drawn.
class Texture {
 public:
  explicit Texture(PixelImage image);
  // Shares pictures kept elsewhere (generated or cached art) instead of holding a copy of its own.
  explicit Texture(std::shared_ptr<const PixelImage> image);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  int Width() const { return _image->width; }
  int Height() const { return _image->height; }
  const PixelImage& Image() const { return *_image; }
  // Opaque handle of the renderer that uploaded it (internal).
  void* handle = nullptr;
  void* owner = nullptr;
  // The largest fully opaque rectangle of the image, x, y, w, h (internal; found at upload).
  int opaqueRect[4] = {0, 0, 0, 0};
  // Every pixel the same colour (internal; found at upload): drawn as a filled rectangle.
  bool solid = false;
  std::uint8_t solidColor[4] = {0, 0, 0, 0};
  // Unique for the process's lifetime, unlike the address: tells a redrawn frame from an unchanged one.
  const std::uint64_t serial;
  // The same picture in grey, for a button that can not be pressed (internal; made when first drawn).
  std::shared_ptr<Texture> greyed;
  // A sliced picture stretched whole to this many pixels, for drawing it turned (internal).
  std::shared_ptr<Texture> stretched;
  // Scaled with bilinear filtering instead of nearest pixels: smooth pictures (the sky) that are
  // kept small and stretched over the screen. Set before the texture is first drawn.
  bool filtered = false;

 private:
  std::shared_ptr<const PixelImage> _image;
};

// A texture with a size in world units.
struct Sprite {
  std::shared_ptr<Texture> texture;
  float pixelsPerUnit = 100;
  Vector2 pivot{0.5f, 0.5f};
  // An interface image of a sliced sprite is drawn in nine parts: the corners at the canvas's scale,
  // the rest stretched to the image's rectangle. A rounded panel of any size is then a small picture.
  SliceBorder border;
  Vector2 WorldSize() const {
    return texture ? Vector2{texture->Width() / pixelsPerUnit, texture->Height() / pixelsPerUnit} : Vector2{};
  }
};
using SpritePtr = std::shared_ptr<Sprite>;
SpritePtr MakeSprite(PixelImage image, float pixelsPerUnit = 100);
SpritePtr MakeSprite(std::shared_ptr<const PixelImage> image, float pixelsPerUnit = 100);
// Writes the image as PNG; false (and a logged error) on failure.
bool SavePng(const PixelImage& image, const std::string& path);
// Reads a PNG; an empty image (and a logged error) on failure.
PixelImage LoadPng(const std::string& path);

// A multicast list of listeners for interface events.
class UiEvent {
 public:
  int AddListener(std::function<void()> f) {
    _listeners.emplace_back(++_next, std::move(f));
    return _next;
  }
  void RemoveListener(int id) {
    std::erase_if(_listeners, [id](auto& p) { return p.first == id; });
  }
  void RemoveAllListeners() { _listeners.clear(); }
  void Invoke() const {
    auto copy = _listeners;
    for (auto& [id, f] : copy) f();
  }
  std::size_t Count() const { return _listeners.size(); }

 private:
  std::vector<std::pair<int, std::function<void()>>> _listeners;
  int _next = 0;
};

// Draws a sprite in world space.
class SpriteRenderer : public Component {
 public:
  SpritePtr sprite;
  Color color = Color::White();
  int sortingOrder = 0;
  bool flipX = false;
  // Size of the sprite at scale 1, in world units.
  Vector2 Size() const { return sprite ? sprite->WorldSize() : Vector2{}; }
  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
};

// The root of an interface layout: scales the 1080 x 1920 reference to the screen. A canvas below
// another one with overrideSorting draws its subtree at its own sorting order.
class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1080;
  static constexpr float kReferenceHeight = 1920;
  int sortingOrder = 0;
  bool overrideSorting = false;
  bool IsRoot() const;
  // Screen pixels per canvas unit: the whole reference layout always fits the screen.
  static float ScaleFor(float screenWidth, float screenHeight);
  void Start() override;
};

// Base of interface elements that draw and can catch touches.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
};

class Image : public Graphic {
 public:
  SpritePtr sprite;  // none: a plain rectangle of the colour
  void SetNativeSize();
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A text label with the rich-text subset <b>, <color=#RRGGBB> and <size=N>. A label on a rectangle
// never draws past it: a line wider than the rectangle, or lines taller than it, are drawn smaller
// until they fit (wrapped labels break their lines first). A label on no rectangle, or on one of no
// width, keeps its size.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  ~Text() override;
  const std::string& GetText() const { return _text; }
  void SetText(std::string text);
  int fontSize = 48;
  bool bold = false;
  bool richText = true;
  TextAlign align = TextAlign::Center;
  // Breaks lines at spaces to fit the rectangle's width.
  bool wrap = false;
  // Used only outside a canvas, among the world's sprites; sizes there are in 1/100 world units.
  int sortingOrder = 0;
  // An outline (width > 0) or a drop shadow (offset != 0) in canvas units.
  float outlineWidth = 0;
  Color outlineColor = Color::Black();
  Vector2 shadowOffset{};
  Color shadowColor{0, 0, 0, 0.5f};

  struct Run {
    std::string text;
    bool bold = false;
    int size = 0;
    Color color = Color::White();
    bool colored = false;
  };
  // One list of runs per line.
  static std::vector<std::vector<Run>> Parse(const std::string& text, bool rich, int baseSize, bool baseBold);

  // Laid-out glyph runs in label pixels (internal; rebuilt when something changes).
  struct Piece {
    std::shared_ptr<Texture> texture;
    Vector2 offset;  // top-left, relative to the block's top-left
    Color color;
    bool outline = false;
  };
  // What a layout was made from: a label whose inputs are unchanged is not laid out again.
  struct LayoutKey {
    std::string text;
    int fontSize = 0;
    bool bold = false, richText = false, wrap = false;
    float outlineWidth = 0;
    float scale = 0;
    // The rectangle in label pixels, tenths: what the text must fit.
    long boxWidthTenths = 0, boxHeightTenths = 0;
  };
  struct Layout {
    LayoutKey key;
    Vector2 size;
    std::vector<Piece> pieces;
    // What the text was drawn smaller by to fit (1: its own size; 0: not known, made from pictures).
    float fit = 1;
    int lines = 0;
  };
  Layout layout;

 private:
  std::string _text;
};

// Pointer down, up and click on an interface element. One that can not be pressed is drawn in grey,
// with everything on it, and a little darker.
class Button : public Component {
 public:
  bool interactable = true;
  Color disabledTint{0.85f, 0.85f, 0.85f, 1};
  Color pressedTint{0.85f, 0.85f, 0.85f, 1};
  UiEvent onPointerDown;
  UiEvent onPointerUp;
  UiEvent onClick;
  // False while it or a canvas group above it is not interactable.
  bool IsInteractable() const;
  bool pressed = false;
};

// Alpha that multiplies down its subtree, and whether the subtree catches touches or reacts.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
  float Alpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }
};

// Drag to scroll a content node inside a clipping viewport (this node).
class ScrollView : public Component {
 public:
  Node* content = nullptr;
  bool horizontal = false;
  bool vertical = true;
  // Keeps the content within the viewport.
  void Clamp();
  void ScrollBy(Vector2 delta);
};

// A 0..1 fill: the fill node's right anchor follows the value.
class Slider : public Component {
 public:
  Node* fill = nullptr;
  float Value() const { return _value; }
  void SetValue(float v);

 private:
  float _value = 0;
};

// A burst of particles in world space that destroys its node when the last one dies.
class ParticleBurst : public Component {
 public:
  struct Settings {
    int count = 20;
    float speedMin = 2, speedMax = 5;
    float gravity = -9.8f;
    float lifetime = 0.6f;
    Color color = Color::White();
    bool fade = true;
    float startScale = 0.25f, endScale = 0.05f;  // world units
    int sortingOrder = 5;
    SpritePtr sprite;  // none: soft dots
    // Each particle's size is the scale times a factor drawn from 1 - sizeJitter to 1 + sizeJitter.
    float sizeJitter = 0;
    // Each particle turns at up to this many degrees a second, either way, from a random angle.
    float spin = 0;
    // Particles start anywhere in a box of this size (world units) centred on the node.
    Vector2 emitSize{};
  };
  // `random` spreads the particles; the presentation's stream, never the rules'.
  ParticleBurst(Settings settings, std::shared_ptr<IRandom> random)
      : settings(std::move(settings)), _random(std::move(random)) {}
  Settings settings;
  bool destroyWhenDone = true;

  struct Particle {
    Vector2 position, velocity;
    float age = 0;
    float size = 1;                 // factor on the scale
    float angle = 0, spinRate = 0;  // degrees, degrees a second
  };
  const std::vector<Particle>& Particles() const { return _particles; }
  bool Done() const { return _emitted && _particles.empty(); }
  void Start() override;
  void Update(float dt) override;

 private:
  std::shared_ptr<IRandom> _random;
  std::vector<Particle> _particles;
  bool _emitted = false;
};

}  // namespace Platform::Engine
