/*
 * Runs a frame-driven 2D engine on top of SDL: it opens a window or an off-screen surface, owns
 * the current scene and a persistent one, and turns node trees into pictures. Run calls Init and
 * then repeats Step, which takes in input, updates both scenes and the tweens, renders, and last
 * frees destroyed nodes and switches scenes. Drawing and hit testing share BuildDrawList, so what
 * is topmost on screen is also what a touch meets first. Screen size, canvas scale and camera
 * reach the coordinate code through the global Space mapping, which UpdateSpace must refresh
 * before a frame's input and drawing. Fonts and the current engine are file-wide state, hence the
 * limit of one live engine.
 */
#include "platform/engine/Engine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/engine/Space.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"

namespace Platform::Engine {

// One rectangle to paint or to test, already sorted out of the node tree. Centre and size are in
// screen pixels, y downwards, and size is kept non-negative: mirroring lives in the flip flags.
struct DrawItem {
  int order = 0;
  // Counts items in the order the trees are walked. It breaks ties between equal orders, so later
  // siblings and children paint over earlier ones.
  int seq = 0;
  std::shared_ptr<Texture> texture;  // none: solid colour
  Vector2 center, size;
  float angle = 0;  // degrees, clockwise on screen
  bool flipX = false, flipY = false;
  Color color = Color::White();
  bool clipped = false;
  SDL_Rect clip{};
  Node* node = nullptr;  // hit testing: interface node with a touch-catching graphic
  bool raycast = false;
};

// What one finger, or the mouse, grabbed when it went down; kept from Began until Ended or
// Canceled. The links are weak, so a node destroyed during the touch simply fails to lock.
struct Engine::Pointer {
  std::weak_ptr<Node> button;
  std::weak_ptr<Node> scroll;
  Vector2 start, last;
  bool dragging = false;
};

struct Engine::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Set in headless mode only: the surface the software renderer draws into, and which Render may
  // also write directly.
  SDL_Surface* target = nullptr;
  // What the renderer reports rather than what was asked for; Run sleeps to hold the frame rate
  // when this is false.
  bool vsync = false;
  bool paused = false;
  // Copy of the frame taken just before presenting, filled only when a screenshot with a negative
  // frame number is requested.
  PixelImage lastFrame;
};

namespace {

Engine* g_current = nullptr;
// Identifies the live renderer. Textures remember the value they were uploaded under, so raising
// it makes all earlier handles stale at once without visiting them.
std::uintptr_t g_rendererGeneration = 0;
bool g_ttfOpen = false;
std::string g_fontPath, g_boldFontPath;

// Keyed by bold, pixel size and outline width, because each combination is opened as a font of its
// own.
std::map<std::tuple<bool, int, int>, TTF_Font*>& Fonts() {
  static std::map<std::tuple<bool, int, int>, TTF_Font*> fonts;
  return fonts;
}

// Fonts have to be closed before TTF_Quit, which tears down the library they belong to.
void CloseFonts() {
  for (auto& [k, f] : Fonts())
    if (f) TTF_CloseFont(f);
  Fonts().clear();
  if (g_ttfOpen) TTF_Quit();
  g_ttfOpen = false;
}

// Opens a font on first use and serves it from the cache afterwards. Returns null when SDL_ttf or
// the font file is not available, so callers have to check.
TTF_Font* Font(bool bold, int px, int outline) {
  if (!g_ttfOpen) {
    if (TTF_Init() != 0) {
      Log::Error("Text is not available: {}", TTF_GetError());
      return nullptr;
    }
    g_ttfOpen = true;
  }
  auto key = std::make_tuple(bold, px, outline);
  auto it = Fonts().find(key);
  if (it != Fonts().end()) return it->second;
  const std::string& path = bold ? g_boldFontPath : g_fontPath;
  TTF_Font* font = TTF_OpenFont(path.c_str(), px);
  if (!font) Log::Error("Can not open the font {}: {}", path, TTF_GetError());
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
  // A failed open is stored as null too, so the error is logged once per key and the file is not
  // tried again for every text.
  Fonts()[key] = font;
  return font;
}

// Copies a surface into a texture as four bytes per pixel. The given surface stays the caller's to
// free; null comes back when the conversion fails.
std::shared_ptr<Texture> SurfaceTexture(SDL_Surface* surface) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  if (!rgba) return nullptr;
  PixelImage img(rgba->w, rgba->h);
  // Row by row, because a surface's pitch can be wider than its visible pixels while the image
  // rows are packed.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(img.At(0, y), static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return std::make_shared<Texture>(std::move(img));
}

// Breaks lines at spaces so that none is wider than maxWidth pixels (a single long word stays whole).
std::vector<std::vector<Text::Run>> Wrap(const std::vector<std::vector<Text::Run>>& lines, float scale,
                                         float maxWidth) {
  std::vector<std::vector<Text::Run>> out;
  for (const auto& line : lines) {
    out.emplace_back();
    float x = 0;
    for (const auto& run : line) {
      TTF_Font* f = Font(run.bold, std::max(1, static_cast<int>(std::lround(run.size * scale))), 0);
      // Without the font nothing can be measured, so the text goes back unwrapped.
      if (!f) return lines;
      std::size_t pos = 0;
      while (pos < run.text.size()) {
        std::size_t end = run.text.find(' ', pos);
        // A word keeps the space that follows it: "ab cd" is cut into "ab " and "cd", and gluing
        // the pieces together restores the text exactly.
        end = end == std::string::npos ? run.text.size() : end + 1;
        std::string word = run.text.substr(pos, end - pos);
        pos = end;
        int w = 0, h = 0;
        TTF_SizeUTF8(f, word.c_str(), &w, &h);
        // The x > 0 test stops a word at the start of a line from breaking again, which is what
        // leaves an overlong word whole. With maxWidth 100 and x at 80, a word 30 wide would reach
        // 110 and moves to a new line.
        if (x > 0 && x + w > maxWidth) {
          out.emplace_back();
          x = 0;
          if (word == " ") continue;
        }
        auto& cur = out.back();
        // Words of the same style are joined into one run, so a line is later rendered in as few
        // surfaces as its styles allow.
        if (cur.empty() || cur.back().bold != run.bold || cur.back().size != run.size ||
            cur.back().colored != run.colored || !(cur.back().color == run.color)) {
          Text::Run piece = run;
          piece.text.clear();
          cur.push_back(piece);
        }
        cur.back().text += word;
        x += static_cast<float>(w);
      }
    }
  }
  // A space left at the end of a broken line would push centred text off centre.
  for (auto& line : out)
    while (!line.empty() && !line.back().text.empty() && line.back().text.back() == ' ') {
      line.back().text.pop_back();
      if (line.back().text.empty()) line.pop_back();
    }
  return out;
}

// Rasterises a text into positioned pieces, in pixels from the top left of the block with y
// downwards. The result is cached in the text itself and rebuilt only when something in the key
// changes. Colours of the text, its outline and its shadow are not in the key: BuildDrawList reads
// the text and shadow colours when it places the pieces.
void LayoutText(Text& t, float scale, float maxWidth) {
  std::string key = fmt::format("{}|{}|{}|{}|{}|{:.3f}|{}|{:.1f}", t.GetText(), t.fontSize, t.bold,
                                t.richText, t.outlineWidth, scale, t.wrap, t.wrap ? maxWidth : 0.f);
  if (t.layout.key == key && t.layout.scale == scale) return;
  t.layout = {};
  t.layout.key = key;
  t.layout.scale = scale;
  auto lines = Text::Parse(t.GetText(), t.richText, t.fontSize, t.bold);
  if (t.wrap && maxWidth > 0) lines = Wrap(lines, scale, maxWidth);
  // A requested outline is at least one pixel wide, however small the scale; zero means none.
  int outlinePx = t.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(t.outlineWidth * scale))) : 0;
  std::vector<std::vector<Text::Piece>> linePieces;
  std::vector<float> lineWidths;
  float y = 0, blockW = 0;
  for (auto& line : lines) {
    int basePx = std::max(1, static_cast<int>(std::lround(t.fontSize * scale)));
    TTF_Font* base = Font(t.bold, basePx, 0);
    // The key is already stored, so a text without a font keeps an empty layout and is not tried
    // again until its key changes.
    if (!base) return;
    // Starting from the text's base font gives a line without runs its normal height. Larger runs
    // then raise both values for the whole line.
    int ascent = TTF_FontAscent(base), lineSkip = TTF_FontLineSkip(base);
    for (auto& run : line) {
      TTF_Font* f = Font(run.bold, std::max(1, static_cast<int>(std::lround(run.size * scale))), 0);
      if (!f) return;
      ascent = std::max(ascent, TTF_FontAscent(f));
      lineSkip = std::max(lineSkip, TTF_FontLineSkip(f));
    }
    std::vector<Text::Piece> pieces;
    float x = 0;
    for (auto& run : line) {
      int px = std::max(1, static_cast<int>(std::lround(run.size * scale)));
      TTF_Font* f = Font(run.bold, px, 0);
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, run.text.c_str(), SDL_Color{255, 255, 255, 255});
      // A run that gives no surface, such as an empty one, adds neither a piece nor any width.
      if (!s) continue;
      // Puts all runs of a line on one baseline: with a line ascent of 30, a run whose font has an
      // ascent of 20 starts 10 pixels lower.
      float top = y + static_cast<float>(ascent - TTF_FontAscent(f));
      if (outlinePx > 0) {
        if (TTF_Font* of = Font(run.bold, px, outlinePx)) {
          if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, run.text.c_str(), SDL_Color{255, 255, 255, 255})) {
            // The outlined glyphs extend outlinePx beyond the plain ones on each side, hence the
            // shift left and up. The outline goes in before its fill so that it is painted beneath
            // it.
            pieces.push_back({SurfaceTexture(os), {x - outlinePx, top - outlinePx}, t.outlineColor, true});
            SDL_FreeSurface(os);
          }
        }
      }
      // Runs without a colour of their own are white, because BuildDrawList multiplies the piece
      // colour by the text's colour.
      pieces.push_back({SurfaceTexture(s), {x, top}, run.colored ? run.color : Color::White(), false});
      x += static_cast<float>(s->w);
      SDL_FreeSurface(s);
    }
    linePieces.push_back(std::move(pieces));
    lineWidths.push_back(x);
    blockW = std::max(blockW, x);
    y += static_cast<float>(lineSkip);
  }
  // The alignment's remainder by 3 is the column (0 left, 1 centre, 2 right); the quotient, used
  // in BuildDrawList, is the row.
  int col = static_cast<int>(t.align) % 3;
  for (std::size_t i = 0; i < linePieces.size(); ++i) {
    // Lines are aligned within the widest one: in a block 100 wide, a line of 60 moves by 20 when
    // centred and by 40 when right-aligned.
    float dx = col == 0 ? 0 : col == 1 ? (blockW - lineWidths[i]) / 2 : blockW - lineWidths[i];
    for (auto& p : linePieces[i]) {
      p.offset.x += dx;
      t.layout.pieces.push_back(std::move(p));
    }
  }
  t.layout.size = {blockW, y};
}

// The largest rectangle of fully opaque pixels (largest rectangle under a histogram of opaque runs).
// Drawn at full alpha it is a plain copy: blending in software costs several times more.
void FindOpaqueRect(const PixelImage& img, int out[4]) {
  // The result is x, y, width and height; all four stay zero when the image has no fully opaque
  // pixel.
  out[0] = out[1] = out[2] = out[3] = 0;
  const int w = img.width, h = img.height;
  // One entry per column, holding the number of opaque pixels that end at the current row. The
  // extra column stays at zero.
  std::vector<int> heights(static_cast<std::size_t>(w) + 1, 0);
  std::vector<int> stack;
  stack.reserve(heights.size());
  long best = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = img.At(0, y);
    for (int x = 0; x < w; ++x) heights[x] = row[x * 4 + 3] == 255 ? heights[x] + 1 : 0;
    stack.clear();
    // The stack holds columns of rising height. The extra step at x == w has height 0 and so
    // empties it, closing rectangles that reach the right edge.
    for (int x = 0; x <= w; ++x) {
      int hx = x < w ? heights[x] : 0;
      while (!stack.empty() && heights[stack.back()] >= hx) {
        int top = heights[stack.back()];
        stack.pop_back();
        // The popped height reaches back to just after the column now on top. For heights 2, 3, 1,
        // reaching column 2 pops the 3 (width 1, area 3) and then the 2 (width 2, area 4), so the
        // 2 by 2 rectangle at column 0 wins.
        int left = stack.empty() ? 0 : stack.back() + 1;
        long area = static_cast<long>(top) * (x - left);
        if (area > best) {
          best = area;
          out[0] = left, out[1] = y - top + 1, out[2] = x - left, out[3] = top;
        }
      }
      stack.push_back(x);
    }
  }
}

// The software renderer's blend of a colour- or alpha-modulated or nearest-scaled copy, to the bit:
// src modulated and premultiplied, then dst = src + (255 - srcA) * dst / 255 in every channel. SDL
// runs these through a generic per-pixel loop that re-derives its set-up on every call; this one
// skips transparent pixels and hoists the modulation into tables. `visible` is the part of `dst` to
// write; a scaled copy must be whole (SDL re-derives the source of a clipped scaled copy).
void BlendCopy(const PixelImage& img, SDL_Surface* target, const SDL_Rect& dst, const SDL_Rect& visible,
               const Uint8 mod[4]) {
  // One table per channel replaces a multiply and divide per pixel: with a modulation of 128, a
  // value of 200 becomes 200 * 128 / 255 = 100.
  std::uint8_t tab[4][256];
  for (int c = 0; c < 4; ++c)
    for (unsigned v = 0; v < 256; ++v) tab[c][v] = static_cast<std::uint8_t>(v * mod[c] / 255);
  // Source steps in 16.16 fixed point, so dst must not be empty. For an image 2 wide drawn 4 wide
  // the step is 32768, and starting half a step in gives columns 0, 0, 1, 1. The 64-bit type
  // leaves room for the shifted products.
  const std::uint64_t incx = (static_cast<std::uint64_t>(img.width) << 16) / static_cast<unsigned>(dst.w);
  const std::uint64_t incy = (static_cast<std::uint64_t>(img.height) << 16) / static_cast<unsigned>(dst.h);
  std::vector<int> cols(static_cast<std::size_t>(visible.w));
  // Columns are worked out once and reused for every row. The offset from dst is cast to unsigned,
  // so visible has to lie inside dst.
  for (int i = 0; i < visible.w; ++i)
    cols[i] = static_cast<int>((incx / 2 + incx * static_cast<unsigned>(visible.x - dst.x + i)) >> 16);
  for (int j = 0; j < visible.h; ++j) {
    int sy = static_cast<int>((incy / 2 + incy * static_cast<unsigned>(visible.y - dst.y + j)) >> 16);
    const std::uint8_t* src = img.At(0, sy);
    // The pitch is in bytes, so the row is found before the cast to 32-bit pixels. The pixels are
    // read as ARGB, the format Init gives the headless surface.
    auto* out = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(target->pixels) +
                                          (visible.y + j) * target->pitch) +
                visible.x;
    for (int i = 0; i < visible.w; ++i) {
      const std::uint8_t* p = src + cols[i] * 4;
      unsigned sa = tab[3][p[3]];
      if (sa == 0) continue;  // leaves every channel as it was
      unsigned sr = tab[0][p[0]], sg = tab[1][p[1]], sb = tab[2][p[2]];
      Uint32 d = out[i];
      // Full alpha replaces the target outright: the general formula would give the same result
      // with more work.
      if (sa == 255) {
        out[i] = 0xff000000u | sr << 16 | sg << 8 | sb;
        continue;
      }
      // Premultiplies, rounding down. With alpha 128, red 200 becomes 100; over a target red of 50
      // the line below adds 127 * 50 / 255 = 24, giving 124.
      sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
      unsigned k = 255 - sa;
      unsigned da = d >> 24, dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
      out[i] = (sa + k * da / 255) << 24 | (sr + k * dr / 255) << 16 | (sg + k * dg / 255) << 8 |
               (sb + k * db / 255);
    }
  }
}

// Below this many pixels the extra copies cost more than the blending they save.
constexpr int kMinOpaqueSplit = 1024;

// Returns the SDL texture for an image, creating it on first use with the current renderer. Null
// means an empty image or a failed creation, and Render then leaves the item out.
SDL_Texture* Upload(SDL_Renderer* r, Texture& tex) {
  if (tex.handle && tex.owner == reinterpret_cast<void*>(g_rendererGeneration))
    return static_cast<SDL_Texture*>(tex.handle);
  // A handle from an earlier renderer is only forgotten, not destroyed, since SDL frees a
  // renderer's textures together with the renderer.
  tex.handle = nullptr;
  const PixelImage& img = tex.Image();
  if (img.Empty()) return nullptr;
  // The renderer's own format: blits without conversion are several times faster in software.
  SDL_RendererInfo info{};
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  // Only a format of four bytes with alpha is accepted, because the buffer below is laid out with
  // width * 4 bytes per row and transparency has to survive. Otherwise ARGB8888 stays.
  if (SDL_GetRendererInfo(r, &info) == 0 && info.num_texture_formats > 0 &&
      SDL_BYTESPERPIXEL(info.texture_formats[0]) == 4 && SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[0]))
    format = info.texture_formats[0];
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
  if (!t) return nullptr;
  std::vector<std::uint8_t> converted(img.rgba.size());
  SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_ABGR8888, img.rgba.data(), img.width * 4, format,
                    converted.data(), img.width * 4);
  SDL_UpdateTexture(t, nullptr, converted.data(), img.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Found once per upload and kept with the texture, since scanning all pixels each frame would
  // cost more than it saves.
  FindOpaqueRect(img, tex.opaqueRect);
  tex.handle = t;
  tex.owner = reinterpret_cast<void*>(g_rendererGeneration);
  return t;
}

// A plain white square that stands in for images without a sprite: stretched and tinted, it gives
// a solid rectangle. It is shared and outlives an engine, which Upload's generation check allows
// for.
std::shared_ptr<Texture> WhiteTexture() {
  static auto tex = [] {
    PixelImage img(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), 255);
    return std::make_shared<Texture>(std::move(img));
  }();
  return tex;
}

// A soft round spot, used for particles that have no sprite of their own.
std::shared_ptr<Texture> DotTexture() {
  static auto tex = [] {
    PixelImage img(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Measured from the pixel's centre, scaled so that the edge of the circle lies at distance
        // 1.
        float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
        float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
        auto* p = img.At(x, y);
        p[0] = p[1] = p[2] = 255;
        // The factor 1.6 keeps the core solid and lets only the outside fade: alpha is full up to
        // a distance of 0.375, 204 at 0.5 and zero from 1 on.
        p[3] = static_cast<std::uint8_t>(std::lround(255 * std::min(1.f, a * 1.6f)));
      }
    return std::make_shared<Texture>(std::move(img));
  }();
  return tex;
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

bool IsKeyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }

// True only during the frame in which the press arrived, not while the key is held: PollInput
// empties the list each frame and skips key repeats. Names are those of SDL_GetKeyName and must
// match exactly, case included.
bool Input::KeyDown(const std::string& name) const {
  return std::find(_keys.begin(), _keys.end(), name) != _keys.end();
}

float Camera::Aspect() const {
  auto& m = Space::Get();
  return m.screenHeight > 0 ? m.screenWidth / m.screenHeight : 1;
}

// orthoSize is half the visible height in world units, so k is pixels per unit. With a height of
// 1000 and orthoSize 5, k is 100, and the top row (y = 0) maps to 5 units above the camera. The y
// term is reversed because screen y grows downwards.
Vector2 Camera::ScreenToWorld(Vector2 screen) const {
  const auto& m = Space::Get();
  float k = m.screenHeight / (2 * orthoSize);
  return {(screen.x - m.screenWidth / 2) / k + position.x, (m.screenHeight / 2 - screen.y) / k + position.y};
}

// Exact inverse of ScreenToWorld; the two have to be changed together.
Vector2 Camera::WorldToScreen(Vector2 world) const {
  const auto& m = Space::Get();
  float k = m.screenHeight / (2 * orthoSize);
  return {(world.x - position.x) * k + m.screenWidth / 2, m.screenHeight / 2 - (world.y - position.y) * k};
}

Engine::Engine(EngineOptions options)
    : _options(std::move(options)),
      _scene(std::make_unique<Scene>("")),
      _persistent(std::make_unique<Scene>("DontDestroyOnLoad")),
      _sdl(std::make_unique<Sdl>()) {
  // The font paths, the font cache and Space are global, so a second engine would overwrite the
  // state of the first.
  if (g_current) throw std::logic_error("Only one engine can run at a time");
  g_current = this;
  _screenW = _options.width;
  _screenH = _options.height;
  g_fontPath = _options.fontPath;
  g_boldFontPath = _options.boldFontPath;
  // Gives the coordinate code a usable mapping from the requested size even before Init has opened
  // anything.
  UpdateSpace();
}

Engine::~Engine() {
  // Kill callbacks may still look at their objects, so tweens go before the scenes.
  Tweening::Tweens::KillAll();
  _scene->DestroyAll();
  _persistent->DestroyAll();
  CloseFonts();
  // The renderer goes before the surface or window it draws into, since it still refers to them.
  if (_sdl->renderer) SDL_DestroyRenderer(_sdl->renderer);
  if (_sdl->target) SDL_FreeSurface(_sdl->target);
  if (_sdl->window) SDL_DestroyWindow(_sdl->window);
  // Textures that live on, such as the shared white one, must not match a later renderer, so their
  // handles are made stale here.
  ++g_rendererGeneration;
  if (_initialized) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

// Opens the video system and a renderer. A failure is logged and returned as false, and whatever
// was already created is left for the destructor to release.
bool Engine::Init() {
  if (_initialized) return true;
  if (_options.headless) {
    // The hints have to be set before SDL_InitSubSystem, which picks the video driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Stops SDL from sending mouse events for fingers, which would make one touch count as two
  // pointers.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("Can not start the video system: {}", SDL_GetError());
    return false;
  }
  // Set as soon as the subsystem runs, so that the destructor shuts it down even when a later step
  // here fails.
  _initialized = true;
  ++g_rendererGeneration;
  if (_options.headless) {
    // ARGB8888 is the layout BlendCopy reads and writes; the two must stay the same.
    _sdl->target =
        SDL_CreateRGBSurfaceWithFormat(0, _options.width, _options.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (_sdl->target) _sdl->renderer = SDL_CreateSoftwareRenderer(_sdl->target);
  } else {
    _sdl->window =
        SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         _options.width, _options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_sdl->window) {
      Log::Error("Can not open the window: {}", SDL_GetError());
      return false;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (_options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    _sdl->renderer = SDL_CreateRenderer(_sdl->window, -1, flags);
    // Falls back to software drawing when no accelerated renderer can be made.
    if (!_sdl->renderer) _sdl->renderer = SDL_CreateRenderer(_sdl->window, -1, SDL_RENDERER_SOFTWARE);
    if (_sdl->renderer) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(_sdl->renderer, &info);
      // The request for vsync may not be honoured, so the flag is read back from the renderer in
      // use.
      _sdl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
  }
  if (!_sdl->renderer) {
    Log::Error("Can not create a renderer: {}", SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawBlendMode(_sdl->renderer, SDL_BLENDMODE_BLEND);
  // On a high-density display the output has more pixels than the window has units, so the mapping
  // is redone now that the renderer can be asked.
  UpdateSpace();
  return true;
}

// A second registration under the same name replaces the first. An empty builder is refused here
// instead of failing later, during a switch.
void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  if (!builder) throw std::logic_error("Scene builder can not be null");
  _builders[name] = std::move(builder);
}

// Only notes the request: Step switches at the end of the frame, when no node of the old scene is
// being updated. Of several calls in one frame the last wins.
void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Unknown scene '{}'", name);
    return;
  }
  _pendingScene = name;
}

// Switches at once and destroys the current scene, so code running inside that scene's own update
// has to use LoadScene.
void Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Unknown scene '{}'", name);
    return;
  }
  SwitchScene(name);
}

// The name must be registered, which both callers ensure. Clearing the pointers makes a finger
// still held down do nothing in the new scene. The builder runs after _scene is replaced, so nodes
// it creates without a parent land in the new scene; the persistent scene is not touched.
void Engine::SwitchScene(const std::string& name) {
  _pointers.clear();
  _scene->DestroyAll();
  _scene = std::make_unique<Scene>(name);
  _builders.at(name)(*this, *_scene);
}

// A child is created in its parent's scene, which may be the persistent one; without a parent the
// node goes to the current scene.
Node* Engine::CreateNode(const std::string& name, Node* parent) {
  return parent ? parent->GetScene()->CreateNode(name, parent) : _scene->CreateNode(name);
}

// Does nothing for null or for a node that is already persistent. A nested node is refused with an
// exception.
void Engine::MarkPersistent(Node* node) {
  if (!node || node->GetScene() == _persistent.get()) return;
  if (node->Parent() != &node->GetScene()->Root())
    throw std::logic_error("Only a root-level node can be made persistent");
  // Under the persistent root the node is out of reach of the DestroyAll that SwitchScene runs on
  // the current scene.
  node->SetParent(&_persistent->Root());
}

// Makes a canvas that covers the screen, measured in canvas units: at scale 2, a screen 1920
// pixels wide is 960 units. For a root canvas BuildDrawList sets this layout again every time,
// which is how it follows a resized window.
Node* Engine::CreateCanvas(const std::string& name, int sortingOrder) {
  Node* n = CreateNode(name);
  auto& r = n->Rect();
  r.pivot = {0, 0};
  r.anchoredPosition = {0, 0};
  float s = Canvas::ScaleFor(static_cast<float>(_screenW), static_cast<float>(_screenH));
  r.sizeDelta = {_screenW / s, _screenH / s};
  n->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  return n;
}

void Engine::UpdateSpace() {
  // Asks for the output size in pixels, not window units, so a resize or a high-density display is
  // picked up on the next frame.
  if (_sdl && _sdl->renderer && _sdl->window) SDL_GetRendererOutputSize(_sdl->renderer, &_screenW, &_screenH);
  Space::Mapping m;
  // At least one pixel, so that scale and aspect are not computed from zero.
  m.screenWidth = static_cast<float>(std::max(1, _screenW));
  m.screenHeight = static_cast<float>(std::max(1, _screenH));
  m.canvasScale = Canvas::ScaleFor(m.screenWidth, m.screenHeight);
  m.orthoSize = _camera.orthoSize;
  m.cameraPosition = _camera.position;
  Space::Set(m);
}

// Takes a position in reference units and queues it as a real SDL mouse event, so scripted input
// runs through PollInput just like a user's.
void Engine::InjectPointer(ScriptEntry::Kind kind, Vector2 ref) {
  int ww = _screenW, wh = _screenH;
  Uint32 windowId = 0;
  if (_sdl->window) {
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    windowId = SDL_GetWindowID(_sdl->window);
  }
  // SDL reports the mouse in window units, so the position is converted to those and not to
  // pixels; PollInput then applies the pixel ratio. Half the reference width always lands at half
  // the window's width.
  int x = static_cast<int>(std::lround(ref.x * ww / Canvas::kReferenceWidth));
  int y = static_cast<int>(std::lround(ref.y * wh / Canvas::kReferenceHeight));
  SDL_Event ev{};
  if (kind == ScriptEntry::Kind::Move) {
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = windowId;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.state = _input._mouseHeld ? SDL_BUTTON_LMASK : 0;
  } else {
    ev.type = kind == ScriptEntry::Kind::Up ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
    ev.button.windowID = windowId;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = kind == ScriptEntry::Kind::Up ? SDL_RELEASED : SDL_PRESSED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
  }
  SDL_PushEvent(&ev);
}

void Engine::InjectKey(const std::string& name) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
  SDL_PushEvent(&ev);
}

void Engine::InjectFocus(bool focused) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  ev.window.windowID = _sdl->window ? SDL_GetWindowID(_sdl->window) : 0;
  SDL_PushEvent(&ev);
}

// Queues the script entries that are due. It runs before PollInput, so they take effect in the
// same frame. Entries have to be sorted by time, because one that is not yet due holds back all
// after it.
void Engine::RunScript() {
  // Releases of the previous frame's taps go first, ahead of any new press.
  for (auto& up : _pendingUps) InjectPointer(ScriptEntry::Kind::Up, up.position);
  _pendingUps.clear();
  auto& script = _options.script;
  // Step advances _time after this call, so with steps of 0.5 an entry at 1.0 fires in the third
  // step. The small margin absorbs rounding in the summed frame times.
  while (_scriptNext < script.size() && script[_scriptNext].at <= _time + 1e-6) {
    const auto& e = script[_scriptNext++];
    if (e.kind == ScriptEntry::Kind::Key) {
      InjectKey(e.key);
    } else if (e.kind == ScriptEntry::Kind::Tap) {
      InjectPointer(ScriptEntry::Kind::Down, e.position);
      // Press and release within one poll would leave a touch that shows only as Ended, with no
      // Began for ProcessInterfaceInput to act on.
      _pendingUps.push_back(e);  // lifts on the next frame
    } else {
      InjectPointer(e.kind, e.position);
    }
  }
}

// Ages the touches of the last frame, then drains SDL's queue into the input state. Down and up
// flags, keys and movement describe this frame alone; held state and live touches carry over.
void Engine::PollInput() {
  auto& in = _input;
  // An ended touch is visible for exactly one frame and removed at the start of the next poll.
  std::erase_if(in._touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : in._touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  in._mouseDown = in._mouseUp = false;
  in._keys.clear();
  if (!_initialized) return;

  // Pixels per window unit: a window 800 units wide with 1600 pixels of output gives rx = 2.
  // Without a window both are already the same.
  float rx = 1, ry = 1;
  if (_sdl->window) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    rx = static_cast<float>(_screenW) / std::max(1, ww);
    ry = static_cast<float>(_screenH) / std::max(1, wh);
  }
  auto fingerTouch = [&](std::int64_t id) -> Touch* {
    for (auto& t : in._touches)
      if (t.fingerId == id) return &t;
    return nullptr;
  };
  auto moveTouch = [&](std::int64_t id, Vector2 p, TouchPhase phase) {
    Touch* t = fingerTouch(id);
    if (!t) return;
    // Several moves can arrive in one frame, so the deltas are added up instead of replaced.
    t->deltaPosition = t->deltaPosition + (p - t->position);
    t->position = p;
    // A touch that began in this frame stays Began even if it also moved, or its start would be
    // lost. An end does override it.
    if (phase != TouchPhase::Moved || t->phase != TouchPhase::Began) t->phase = phase;
  };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        _quit = true;
        break;
      case SDL_WINDOWEVENT: {
        auto w = ev.window.event;
        bool pause = w == SDL_WINDOWEVENT_FOCUS_LOST || w == SDL_WINDOWEVENT_MINIMIZED;
        bool resume = w == SDL_WINDOWEVENT_FOCUS_GAINED || w == SDL_WINDOWEVENT_RESTORED;
        // Losing focus and being minimised can both arrive for one action; the stored state makes
        // the hook fire once per real change.
        if ((pause && !_sdl->paused) || (resume && _sdl->paused)) {
          _sdl->paused = pause;
          if (hooks.pause) hooks.pause(pause);
        }
        break;
      }
      case SDL_KEYDOWN:
        if (!ev.key.repeat) in._keys.emplace_back(SDL_GetKeyName(ev.key.keysym.sym));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        in._mouse = {ev.button.x * rx, ev.button.y * ry};
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
          in._mouseDown = in._mouseHeld = true;
          // The left button acts as a touch with the id -1, so interface code needs just one path
          // for mouse and fingers.
          if (!fingerTouch(-1)) in._touches.push_back({-1, in._mouse, {}, TouchPhase::Began});
        } else {
          in._mouseUp = true;
          in._mouseHeld = false;
          moveTouch(-1, in._mouse, TouchPhase::Ended);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        in._mouse = {ev.motion.x * rx, ev.motion.y * ry};
        // A mouse moving with the button up changes only its position and produces no touch.
        if (in._mouseHeld) moveTouch(-1, in._mouse, TouchPhase::Moved);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window from 0 to 1, so the screen size
        // alone turns them into pixels.
        Vector2 p{ev.tfinger.x * _screenW, ev.tfinger.y * _screenH};
        auto id = static_cast<std::int64_t>(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
          if (!fingerTouch(id)) in._touches.push_back({id, p, {}, TouchPhase::Began});
        } else {
          moveTouch(id, p, ev.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved);
        }
        break;
      }
      default:
        break;
    }
  }
  // A finger comes first: the mouse stands in for a touch only while no finger is down.
  std::stable_partition(in._touches.begin(), in._touches.end(),
                        [](const Touch& t) { return t.fingerId != -1; });
}

// Turns touches into button presses, clicks and scrolling. What a touch acts on is decided when it
// begins; later phases work with that Pointer and do not look for new targets.
void Engine::ProcessInterfaceInput() {
  float scale = Space::Get().canvasScale;
  for (const Touch& t : _input._touches) {
    if (t.phase == TouchPhase::Began) {
      auto p = std::make_shared<Pointer>();
      p->start = p->last = t.position;
      if (Node* hit = InterfaceHit(t.position)) {
        // Climbs from the hit node and takes the nearest interactable button and the nearest
        // scroll view, so pressing a label inside a button inside a list arms both. Once a scroll
        // view is found, the climb ends at the next button above it.
        for (Node* n = hit; n; n = n->Parent()) {
          if (auto* b = n->GetComponent<Button>(); b && p->button.expired()) {
            if (b->IsInteractable()) {
              p->button = n->weak_from_this();
              b->pressed = true;
              b->onPointerDown.Invoke();
            }
            if (!p->scroll.expired()) break;
          }
          if (n->GetComponent<ScrollView>() && p->scroll.expired()) p->scroll = n->weak_from_this();
        }
      }
      // Stored even when nothing was hit. A touch without an entry, for example one held across a
      // scene switch, is skipped below.
      _pointers[t.fingerId] = p;
      continue;
    }
    auto it = _pointers.find(t.fingerId);
    if (it == _pointers.end()) continue;
    Pointer& p = *it->second;
    if (t.phase == TouchPhase::Moved) {
      auto scroll = p.scroll.lock();
      // The finger may wander 10 canvas units before it counts as a drag (20 pixels at scale 2),
      // so a slightly shaky tap still clicks.
      if (scroll && !p.dragging && (t.position - p.start).Length() > 10 * scale) {
        p.dragging = true;
        // Once the list scrolls, the button is let go: it gets its release but no click, and the
        // end of the touch no longer finds it.
        if (auto b = p.button.lock()) {
          if (auto* button = b->GetComponent<Button>()) {
            button->pressed = false;
            button->onPointerUp.Invoke();
          }
          p.button.reset();
        }
      }
      if (scroll && p.dragging) {
        if (auto* sv = scroll->GetComponent<ScrollView>()) {
          Vector2 d = t.position - p.last;
          // From pixels to canvas units, with y turned round: moving 30 pixels up the screen at
          // scale 2 scrolls by +15.
          sv->ScrollBy({d.x / scale, -d.y / scale});
        }
      }
      p.last = t.position;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      // Locking keeps the node alive while its handlers run.
      if (auto b = p.button.lock()) {
        if (auto* button = b->GetComponent<Button>()) {
          button->pressed = false;
          button->onPointerUp.Invoke();
          bool over = false;
          for (Node* n = InterfaceHit(t.position); n; n = n->Parent())
            if (n == b.get()) over = true;
          // A click needs a release that was not cancelled, on the button or one of its
          // descendants. State is checked after onPointerUp because that handler may have disabled
          // or hidden the button.
          if (t.phase == TouchPhase::Ended && over && button->IsInteractable() && b->ActiveInHierarchy())
            button->onClick.Invoke();
        }
      }
      _pointers.erase(it);
    }
  }
}

// Walks both scenes and returns their items from back to front. With forHit set, world content is
// left out and texts are reduced to their rectangle, so no glyphs are laid out for a hit test.
void Engine::BuildDrawList(std::vector<DrawItem>& out, bool forHit) {
  const auto& m = Space::Get();
  float ppu = Space::PixelsPerUnit();
  int seq = 0;
  std::vector<DrawItem> world, ui;

  auto worldItem = [&](Node& n, const Affine& M, Vector2 localCenter, Vector2 localSize,
                       std::shared_ptr<Texture> tex, Color c, int order, bool flipX) {
    DrawItem d;
    d.order = order;
    d.seq = seq++;
    d.texture = std::move(tex);
    Vector2 s = M.Scale();
    d.center = Space::WorldToScreen(M.Apply(localCenter));
    d.size = {std::abs(localSize.x * s.x) * ppu, std::abs(localSize.y * s.y) * ppu};
    d.angle = -M.RotationDegrees();
    // A negative scale mirrors as well, so the two cancel out: flipX on a node scaled by -1 draws
    // unflipped.
    d.flipX = flipX != (s.x < 0);
    d.flipY = s.y < 0;
    d.color = c;
    d.node = &n;
    world.push_back(std::move(d));
  };

  // Settings inherited down the interface tree. It is passed by value, so a change made at a node
  // reaches its descendants but not its siblings.
  struct UiState {
    int order;
    float alpha;
    bool blocks;
    bool clipped;
    SDL_Rect clip;
  };

  auto addText = [&](Text& t, Node& n, const Affine& M, bool inCanvas, int order, float alpha,
                     const UiState* st) {
    // Glyphs are rasterised at the size they will have on screen to stay sharp. In the world one
    // text pixel is 0.01 units: at 200 pixels per unit raster is 2, a size of 40 is rendered at 80
    // pixels, and 80 / 2 * 0.01 = 0.4 units is again 80 pixels.
    float raster = inCanvas ? m.canvasScale : ppu / 100.f;
    float unit = inCanvas ? 1.f : 0.01f;  // local units per text pixel at raster 1
    Vector2 rmin{}, rmax{};
    // A node without a rectangle keeps zero bounds: its text is aligned around its own origin, and
    // the zero width turns wrapping off.
    if (n.IsRect()) n.LocalRect(rmin, rmax);
    LayoutText(t, raster, (rmax.x - rmin.x) / unit * raster);
    Vector2 block{t.layout.size.x / raster * unit, t.layout.size.y / raster * unit};
    int col = static_cast<int>(t.align) % 3, row = static_cast<int>(t.align) / 3;
    float left = col == 0 ? rmin.x : col == 1 ? (rmin.x + rmax.x - block.x) / 2 : rmax.x - block.x;
    // Here y grows upwards, so this is the block's upper edge. For a rectangle from 0 to 100 and a
    // block 40 high, it is 100, 70 or 40 for top, middle and bottom.
    float top = row == 0 ? rmax.y : row == 1 ? (rmin.y + rmax.y + block.y) / 2 : rmin.y + block.y;
    Vector2 s = M.Scale();
    auto place = [&](const Text::Piece& p, Vector2 shift, Color c) {
      if (!p.texture) return;
      Vector2 size{p.texture->Width() / raster * unit, p.texture->Height() / raster * unit};
      Vector2 center{left + p.offset.x / raster * unit + size.x / 2 + shift.x,
                     top - p.offset.y / raster * unit - size.y / 2 + shift.y};
      DrawItem d;
      d.order = order;
      d.seq = seq++;
      d.texture = p.texture;
      Vector2 c2 = M.Apply(center);
      float k = inCanvas ? m.canvasScale : ppu;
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
      (inCanvas ? ui : world).push_back(std::move(d));
    };
    // Each placed piece takes the next sequence number, so all shadows, placed first, lie beneath
    // the outlines and fills. The text's own alpha also fades its shadow and outline.
    Color base = t.color;
    if (t.shadowOffset.x != 0 || t.shadowOffset.y != 0)
      for (auto& p : t.layout.pieces)
        if (!p.outline) place(p, t.shadowOffset * unit, Mul(t.shadowColor, {1, 1, 1, base.a}));
    for (auto& p : t.layout.pieces) {
      Color c = p.outline
                    ? Color{t.outlineColor.r, t.outlineColor.g, t.outlineColor.b, t.outlineColor.a * base.a}
                    : Mul(p.color, base);
      place(p, {}, c);
    }
  };

  // World objects: everything not below a canvas.
  std::function<void(Node&, const Affine&)> visitWorld = [&](Node& n, const Affine& parent) {
    // An inactive or destroyed node hides its whole subtree.
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    // Interface trees are drawn by visitUi; walking on here would draw their texts a second time
    // as world objects.
    if (n.GetComponent<Canvas>()) return;
    Affine M = parent * n.LocalMatrix();
    if (!forHit) {
      for (auto& comp : n.Components()) {
        if (!comp->Enabled()) continue;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(comp.get()); sr && sr->sprite && sr->sprite->texture) {
          Vector2 size = sr->sprite->WorldSize();
          // The pivot is a fraction of the sprite's size, so a pivot of 0 on a sprite 2 units wide
          // puts its centre 1 unit to the right of the node.
          Vector2 center{(0.5f - sr->sprite->pivot.x) * size.x, (0.5f - sr->sprite->pivot.y) * size.y};
          worldItem(n, M, center, size, sr->sprite->texture, sr->color, sr->sortingOrder, sr->flipX);
        } else if (auto* pb = dynamic_cast<ParticleBurst*>(comp.get())) {
          auto tex = pb->settings.sprite && pb->settings.sprite->texture ? pb->settings.sprite->texture
                                                                         : DotTexture();
          for (auto& p : pb->Particles()) {
            // Share of the lifetime used up, from 0 to 1, driving both size and fading. A lifetime
            // of zero counts as used up, which avoids a division by zero.
            float u = pb->settings.lifetime > 0 ? p.age / pb->settings.lifetime : 1;
            float sz = pb->settings.startScale + (pb->settings.endScale - pb->settings.startScale) * u;
            Color c = pb->settings.color;
            if (pb->settings.fade) c.a *= 1 - u;
            // Particle positions are already in world space, so the node's own matrix is not
            // applied and a moving node does not drag them along.
            worldItem(n, Affine{}, p.position, {sz, sz}, tex, c, pb->settings.sortingOrder, false);
          }
        } else if (auto* t = dynamic_cast<Text*>(comp.get())) {
          addText(*t, n, M, false, t->sortingOrder, 1, nullptr);
        }
      }
    }
    for (std::size_t i = 0; i < n.ChildCount(); ++i) visitWorld(*n.Child(i), M);
  };

  std::function<void(Node&, const Affine&, UiState)> visitUi = [&](Node& n, const Affine& parent,
                                                                   UiState st) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    Affine M = parent * n.LocalMatrix();
    // A nested canvas keeps the inherited order unless it overrides it.
    if (auto* c = n.GetComponent<Canvas>(); c && (c->overrideSorting || c->IsRoot()))
      st.order = c->sortingOrder;
    if (auto* g = n.GetComponent<CanvasGroup>(); g && g->Enabled()) {
      // Alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. Blocking can only be switched
      // off on the way down, not on again.
      st.alpha *= g->alpha;
      st.blocks = st.blocks && g->blocksRaycasts;
    }
    Vector2 rmin, rmax;
    n.LocalRect(rmin, rmax);
    auto* button = n.GetComponent<Button>();
    for (auto& comp : n.Components()) {
      if (!comp->Enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(comp.get())) {
        DrawItem d;
        d.order = st.order;
        d.seq = seq++;
        d.texture = img->sprite && img->sprite->texture ? img->sprite->texture : WhiteTexture();
        Vector2 s = M.Scale();
        d.center = Space::CanvasToScreen(M.Apply({(rmin.x + rmax.x) / 2, (rmin.y + rmax.y) / 2}));
        d.size = {std::abs((rmax.x - rmin.x) * s.x) * m.canvasScale,
                  std::abs((rmax.y - rmin.y) * s.y) * m.canvasScale};
        d.angle = -M.RotationDegrees();
        d.color = img->color;
        // The tint goes to images on the button's own node, not to its children, and the disabled
        // tint takes precedence over the pressed one.
        if (button)
          d.color = Mul(d.color, !button->IsInteractable() ? button->disabledTint
                                 : button->pressed         ? button->pressedTint
                                                           : Color::White());
        d.color.a *= st.alpha;
        d.clipped = st.clipped;
        d.clip = st.clip;
        d.node = &n;
        d.raycast = img->raycastTarget && st.blocks;
        ui.push_back(std::move(d));
      } else if (auto* t = dynamic_cast<Text*>(comp.get())) {
        if (forHit) {
          if (t->raycastTarget && st.blocks) {
            DrawItem d;
            d.order = st.order;
            d.seq = seq++;
            d.node = &n;
            d.raycast = true;
            d.clipped = st.clipped;
            d.clip = st.clip;
            ui.push_back(std::move(d));
          }
        } else {
          addText(*t, n, M, true, st.order, st.alpha, &st);
        }
      }
    }
    // Done after the node's own components, so the view's background is not clipped by itself,
    // only its children are.
    if (n.GetComponent<ScrollView>()) {
      Vector2 corners[4] = {{rmin.x, rmin.y}, {rmax.x, rmin.y}, {rmin.x, rmax.y}, {rmax.x, rmax.y}};
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (auto& c : corners) {
        Vector2 p = Space::CanvasToScreen(M.Apply(c));
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      // SDL clips to upright rectangles, so a rotated view is clipped to the box around its four
      // corners.
      SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                 static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
      if (st.clipped) {
        SDL_Rect both;
        // When nested views do not overlap the clip becomes an empty rectangle, which hides
        // everything below, instead of keeping the outer one.
        if (!SDL_IntersectRect(&st.clip, &r, &both)) both = {0, 0, 0, 0};
        r = both;
      }
      st.clipped = true;
      st.clip = r;
    }
    for (std::size_t i = 0; i < n.ChildCount(); ++i) visitUi(*n.Child(i), M, st);
  };

  auto visitScene = [&](Scene& scene) {
    Node& root = scene.Root();
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
      Node& top = *root.Child(i);
      visitWorld(top, Affine{});
      // Canvases may sit anywhere in the tree; only root canvases start an interface layout.
      top.Visit(
          [&](Node& n) {
            if (auto* c = n.GetComponent<Canvas>(); c && c->IsRoot() && n.ActiveInHierarchy()) {
              // A root canvas is forced to fill the screen on every pass and starts from an
              // identity matrix, so transforms of the nodes above it have no effect on the
              // interface.
              auto& r = n.Rect();
              r.pivot = {0, 0};
              r.anchorMin = r.anchorMax = {0, 0};
              r.anchoredPosition = {0, 0};
              r.sizeDelta = {m.screenWidth / m.canvasScale, m.screenHeight / m.canvasScale};
              n.SetLocalScale({1, 1, 1});
              n.SetLocalRotation(0);
              visitUi(n, Affine{}, UiState{c->sortingOrder, 1, true, false, {}});
            }
          },
          true);
    }
  };
  // The sequence keeps counting across both scenes, so at equal order persistent content is
  // painted over that of the current scene.
  visitScene(*_scene);
  visitScene(*_persistent);

  auto bySort = [](const DrawItem& a, const DrawItem& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  };
  std::stable_sort(world.begin(), world.end(), bySort);
  std::stable_sort(ui.begin(), ui.end(), bySort);
  // One order for both: a sprite above the interface's order draws over it (a tile lifted above the
  // cover); at equal order the interface stays on top.
  out.clear();
  out.reserve(world.size() + ui.size());
  std::merge(std::make_move_iterator(world.begin()), std::make_move_iterator(world.end()),
             std::make_move_iterator(ui.begin()), std::make_move_iterator(ui.end()), std::back_inserter(out),
             [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
}

// Finds the topmost touch-catching node at a screen position, or null. Each call builds the whole
// list afresh, so it sees changes made earlier in the same frame but costs a walk of both scenes.
Node* Engine::InterfaceHit(Vector2 screen) {
  std::vector<DrawItem> items;
  BuildDrawList(items, true);
  // The list runs from back to front, so the first match from the end is the one the user sees on
  // top.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->raycast || !it->node) continue;
    if (it->clipped) {
      SDL_Point p{static_cast<int>(screen.x), static_cast<int>(screen.y)};
      if (!SDL_PointInRect(&p, &it->clip)) continue;
    }
    // The point is taken into the node's own space instead of transforming its rectangle, so
    // rotated and scaled nodes are tested exactly.
    Vector2 local = it->node->WorldMatrix().Inverse().Apply(Space::ScreenToCanvas(screen));
    Vector2 rmin, rmax;
    it->node->LocalRect(rmin, rmax);
    if (local.x >= rmin.x && local.x <= rmax.x && local.y >= rmin.y && local.y <= rmax.y) return it->node;
  }
  return nullptr;
}

bool Engine::IsOverInterface(Vector2 screen) { return InterfaceHit(screen) != nullptr; }

// Paints one frame from the draw list, choosing the cheapest way for each item that still gives
// the right pixels. Without a renderer it does nothing.
void Engine::Render() {
  if (!_sdl->renderer) return;
  SDL_Renderer* r = _sdl->renderer;
  // Kept across frames: the list is rebuilt every frame and its storage is reused.
  static std::vector<DrawItem> items;
  BuildDrawList(items, false);
  // Colours may go beyond 0 to 1, so they are clamped first; 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  // Headless, the frame is our own surface, so the blends that SDL runs through its slow generic
  // loop are done here (see BlendCopy).
  SDL_Surface* direct = _sdl->target;
  const SDL_Rect screen = direct ? SDL_Rect{0, 0, direct->w, direct->h} : SDL_Rect{0, 0, _screenW, _screenH};
  // True when a single item hides the whole screen: opaque, unscaled, upright, unclipped, and with
  // dst reaching every edge.
  auto whole = [&](const DrawItem& d, const Texture& tex, const SDL_Rect& dst) {
    const int* o = tex.opaqueRect;
    return !d.clipped && std::abs(d.angle) < 0.01f && !d.flipX && !d.flipY && byte(d.color.a) == 255 &&
           o[2] == tex.Width() && o[3] == tex.Height() && dst.w == tex.Width() && dst.h == tex.Height() &&
           dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= _screenW && dst.y + dst.h >= _screenH;
  };
  bool covered = false;  // an opaque picture that fills the screen comes first: no need to clear
  // Only the first item that would be drawn is tested, as everything else lies on top of it.
  for (auto& d : items) {
    if (d.color.a <= 0.001f || d.size.x <= 0 || d.size.y <= 0) continue;
    SDL_Rect dst{static_cast<int>(std::round(d.center.x - d.size.x / 2)),
                 static_cast<int>(std::round(d.center.y - d.size.y / 2)), 0, 0};
    dst.w = static_cast<int>(std::round(d.center.x + d.size.x / 2)) - dst.x;
    dst.h = static_cast<int>(std::round(d.center.y + d.size.y / 2)) - dst.y;
    covered = d.texture && whole(d, *d.texture, dst);
    break;
  }
  SDL_RenderSetClipRect(r, nullptr);
  if (!covered) {
    auto bg = _camera.background;
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(bg.r * 255), static_cast<Uint8>(bg.g * 255),
                           static_cast<Uint8>(bg.b * 255), 255);
    SDL_RenderClear(r);
  }
  bool clipOn = false;
  for (auto& d : items) {
    if (d.color.a <= 0.001f || d.size.x <= 0 || d.size.y <= 0) continue;
    // Whole pixels: the software renderer truncates, and a size one pixel short means a slow scaled blit.
    float x0 = std::round(d.center.x - d.size.x / 2), y0 = std::round(d.center.y - d.size.y / 2);
    SDL_Rect dst{static_cast<int>(x0), static_cast<int>(y0),
                 static_cast<int>(std::round(d.center.x + d.size.x / 2) - x0),
                 static_cast<int>(std::round(d.center.y + d.size.y / 2) - y0)};
    bool turned = std::abs(d.angle) >= 0.01f || d.flipX || d.flipY;
    SDL_Rect visible;
    SDL_Rect bounds = screen;
    if (d.clipped && !SDL_IntersectRect(&screen, &d.clip, &bounds)) continue;
    // Nothing of an upright copy outside the screen (or its clip) would show.
    if (!turned && !SDL_IntersectRect(&dst, &bounds, &visible)) continue;
    // Every item built for drawing carries a texture: plain images fall back to white, particles
    // to the dot, and text pieces without one are not added.
    Texture& tex = *d.texture;
    SDL_Texture* t = Upload(r, tex);  // also finds the opaque rectangle
    if (!t) continue;
    Uint8 mod[4] = {byte(d.color.r), byte(d.color.g), byte(d.color.b), byte(d.color.a)};
    // The AND of the four bytes is 255 only if each of them is 255, meaning no tint and full
    // alpha.
    bool modulated = (mod[0] & mod[1] & mod[2] & mod[3]) != 255;
    bool scaled = dst.w != tex.Width() || dst.h != tex.Height();
    const int* o = tex.opaqueRect;
    bool opaque = o[2] == tex.Width() && o[3] == tex.Height() && mod[3] == 255;
    // Own blending is limited to upright copies that need it. A scaled one also has to be fully
    // visible, and any clip is already contained in visible.
    if (direct && !turned && !opaque && (modulated || scaled) &&
        (!scaled || SDL_RectEquals(&visible, &dst))) {
      // SDL may still be holding back earlier draws; they have to reach the surface first, or they
      // would land on top of the pixels written here.
      SDL_RenderFlush(r);
      BlendCopy(tex.Image(), direct, dst, visible, mod);
      continue;
    }
    // The clip stays set in the renderer between draws, so clipOn remembers to lift it for the
    // next unclipped item.
    if (d.clipped) {
      SDL_RenderSetClipRect(r, &d.clip);
      clipOn = true;
    } else if (clipOn) {
      SDL_RenderSetClipRect(r, nullptr);
      clipOn = false;
    }
    // These settings stay with the texture, which other items may share, so they are set for every
    // draw.
    SDL_SetTextureColorMod(t, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(t, mod[3]);
    if (turned) {
      SDL_FRect fdst{x0, y0, static_cast<float>(dst.w), static_cast<float>(dst.h)};
      int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
      SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopyExF(r, t, nullptr, &fdst, d.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
      continue;
    }
    // A big opaque middle at full alpha is copied, and only the rim around it is blended.
    bool split = !opaque && !scaled && mod[3] == 255 && o[2] * o[3] >= kMinOpaqueSplit;
    if (!split) {
      SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopy(r, t, nullptr, &dst);
      continue;
    }
    const int w = tex.Width(), h = tex.Height();
    // Top, bottom, left and right strips, which neither overlap nor leave a gap. For a 100 by 100
    // texture with the opaque part at 10, 20 sized 80 by 60: two strips of 100 by 20 and two of 10
    // by 60.
    const SDL_Rect rim[4] = {{0, 0, w, o[1]},
                             {0, o[1] + o[3], w, h - o[1] - o[3]},
                             {0, o[1], o[0], o[3]},
                             {o[0] + o[2], o[1], w - o[0] - o[2], o[3]}};
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    for (const SDL_Rect& src : rim) {
      if (src.w <= 0 || src.h <= 0) continue;
      SDL_Rect part{dst.x + src.x, dst.y + src.y, src.w, src.h};
      SDL_RenderCopy(r, t, &src, &part);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_Rect mid{o[0], o[1], o[2], o[3]};
    SDL_Rect part{dst.x + o[0], dst.y + o[1], o[2], o[3]};
    SDL_RenderCopy(r, t, &mid, &part);
  }
  if (clipOn) SDL_RenderSetClipRect(r, nullptr);
  items.clear();  // no texture or node is held past the frame
  // Has to happen before presenting, while the frame can still be read back.
  TakeScreenshots(false);
  if (_sdl->window) {
    // The back buffer is undefined after presenting, so a last-frame shot keeps a copy.
    bool keepLast = false;
    for (auto& s : _options.screenshots) keepLast = keepLast || s.frame < 0;
    if (keepLast) _sdl->lastFrame = ReadPixels();
    SDL_RenderPresent(r);
  }
}

// Reads back the current frame; an empty image means failure.
PixelImage Engine::ReadPixels() {
  if (!_sdl->renderer) return {};
  int w = _screenW, h = _screenH;
  PixelImage img(w, h);
  if (SDL_RenderReadPixels(_sdl->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, img.rgba.data(), w * 4) != 0) {
    Log::Error("Can not read the frame: {}", SDL_GetError());
    return {};
  }
  return img;
}

// Prefers the kept copy, since in a window the frame has already been presented by the time this
// is usually called.
bool Engine::Screenshot(const std::string& path) {
  PixelImage img = _sdl->lastFrame.Empty() ? ReadPixels() : _sdl->lastFrame;
  if (img.Empty()) return false;
  if (!SavePng(img, path)) return false;
  Log::Info("Screenshot of frame {} written to {}", _frame, path);
  return true;
}

// A negative frame number in the options stands for the last frame. Those shots are taken when
// last is true; the others when their number equals the current frame.
void Engine::TakeScreenshots(bool last) {
  for (auto& s : _options.screenshots) {
    if (last ? s.frame < 0 : s.frame == _frame) {
      PixelImage img = last ? (_sdl->lastFrame.Empty() ? ReadPixels() : _sdl->lastFrame) : ReadPixels();
      if (!img.Empty() && SavePng(img, s.path))
        Log::Info("Screenshot of frame {} written to {}", _frame, s.path);
    }
  }
}

// Advances the engine by one frame of dt seconds. The order matters: input comes before the
// updates so that nodes react in the same frame, and late updates come after the tweens so that
// they see final positions.
void Engine::Step(float dt) {
  ++_frame;
  if (hooks.begin) hooks.begin(dt);
  UpdateSpace();
  RunScript();
  PollInput();
  ProcessInterfaceInput();
  // The scale slows or stops scenes and tweens, while _time and with it the input script keep
  // running in unscaled time.
  float scale = hooks.timeScale ? hooks.timeScale() : 1.f;
  float sdt = dt * scale;
  _time += dt;
  _persistent->Update(sdt);
  _scene->Update(sdt);
  if (hooks.update) hooks.update();
  Tweening::Tweens::Update(sdt);
  _persistent->LateUpdate(sdt);
  _scene->LateUpdate(sdt);
  if (hooks.lateUpdate) hooks.lateUpdate();
  if (_initialized) Render();
  if (hooks.endOfFrame) hooks.endOfFrame();
  // Destroyed nodes are freed only now, after updates, drawing and hooks, so that none of these
  // meets a freed node.
  _persistent->CollectDestroyed();
  _scene->CollectDestroyed();
  if (_pendingScene) {
    std::string name = std::move(*_pendingScene);
    // Cleared before the switch, so a scene builder may itself ask for another scene, which is
    // then loaded at the end of the next step.
    _pendingScene.reset();
    SwitchScene(name);
  }
}

// Runs frames until a quit event or the frame limit. Returns 1 if Init fails and 0 otherwise.
int Engine::Run() {
  if (!Init()) return 1;
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!_quit) {
    auto now = clock::now();
    // A real frame counts for at most 0.1 seconds, so a long stall does not make everything jump.
    // A fixed step ignores the clock and makes runs repeatable.
    float dt = _options.fixedDt ? *_options.fixedDt
                                : std::clamp(std::chrono::duration<float>(now - last).count(), 0.f, 0.1f);
    last = now;
    // An exception abandons the rest of that frame but not the program. Step counts the frame
    // first, so the limit below is still reached.
    try {
      Step(dt);
    } catch (const std::exception& e) {
      Log::Error("Frame {} failed: {}", _frame, e.what());
    }
    if (_options.frames && _frame >= *_options.frames) break;
    // Sleeps only when neither vsync nor a fixed step sets the pace. At 60 frames per second the
    // budget is about 16.7 ms, so a frame that took 5 ms waits roughly 11.7.
    if (!_options.fixedDt && !_sdl->vsync && _options.targetFrameRate > 0) {
      auto budget = std::chrono::duration<double>(1.0 / _options.targetFrameRate);
      auto spent = clock::now() - now;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  TakeScreenshots(true);
  return 0;
}

}  // namespace Platform::Engine
