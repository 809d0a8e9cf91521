/*
 * Turns a label's text into positioned textures and keeps the result in the label's own layout.
 * LayoutText has the text parsed into lines of styled runs, wraps them if asked, renders each run
 * through SDL_ttf and finally shifts the lines for alignment. Measuring and rendering share one
 * cache of fonts, opened on first use and held until CloseFonts. That cache and the font paths are
 * globals without a lock, so calls must not overlap across threads.
 */
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/engine/EngineInternals.h"
#include "platform/log/Log.h"

namespace Platform::Engine {

namespace {

bool g_ttfOpen = false;
std::string g_fontPath, g_boldFontPath;

std::map<std::tuple<bool, int, int>, TTF_Font*>& Fonts() {
  static std::map<std::tuple<bool, int, int>, TTF_Font*> fonts;
  return fonts;
}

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
  // tried again until CloseFonts.
  Fonts()[key] = font;
  return font;
}

// The caller still owns and frees the surface passed in; only the converted copy is freed here.
std::shared_ptr<Texture> SurfaceTexture(SDL_Surface* surface) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  if (!rgba) return nullptr;
  PixelImage img(rgba->w, rgba->h);
  // Copied row by row because a surface's pitch may be larger than its width times 4.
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
      if (!f) return lines;
      std::size_t pos = 0;
      while (pos < run.text.size()) {
        std::size_t end = run.text.find(' ', pos);
        // A word keeps its trailing space, so "ab cd" is measured as "ab " and "cd".
        end = end == std::string::npos ? run.text.size() : end + 1;
        std::string word = run.text.substr(pos, end - pos);
        pos = end;
        int w = 0, h = 0;
        TTF_SizeUTF8(f, word.c_str(), &w, &h);
        // With maxWidth 50, "ab " at 30 and "cd" at 25 make 55, so "cd" starts a new line. At x =
        // 0 nothing breaks, which keeps an overlong word from leaving an empty line before it.
        if (x > 0 && x + w > maxWidth) {
          out.emplace_back();
          x = 0;
          if (word == " ") continue;
        }
        auto& cur = out.back();
        // Neighbouring words of one style are joined into one run, so they are later rendered as a
        // single texture.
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
      // Dropping an emptied run lets the trimming go on into the run before it.
      if (line.back().text.empty()) line.pop_back();
    }
  return out;
}

}  // namespace

// Fonts already in the cache keep the file they were opened from until CloseFonts.
void SetFontPaths(const std::string& regular, const std::string& bold) {
  g_fontPath = regular;
  g_boldFontPath = bold;
}

void CloseFonts() {
  // Fonts have to be closed before TTF_Quit. Clearing the flag lets a later Font call start the
  // library again.
  for (auto& [k, f] : Fonts())
    if (f) TTF_CloseFont(f);
  Fonts().clear();
  if (g_ttfOpen) TTF_Quit();
  g_ttfOpen = false;
}

void LayoutText(Text& t, float scale, float maxWidth) {
  // Whole tenths of a pixel hide float noise: 120.04 and 120.01 both give 1200. Without wrapping
  // the width has no effect, so 0 keeps a resize from forcing a new layout.
  const long maxWidthTenths = t.wrap ? std::lround(maxWidth * 10) : 0;
  const Text::LayoutKey& k = t.layout.key;
  // Compared field by field, so that an unchanged label costs no allocation.
  if (k.text == t.GetText() && k.fontSize == t.fontSize && k.bold == t.bold && k.richText == t.richText &&
      k.wrap == t.wrap && k.outlineWidth == t.outlineWidth && k.scale == scale &&
      k.maxWidthTenths == maxWidthTenths)
    return;
  t.layout = {};
  t.layout.key = {t.GetText(), t.fontSize, t.bold, t.richText, t.wrap, t.outlineWidth, scale, maxWidthTenths};
  auto lines = Text::Parse(t.GetText(), t.richText, t.fontSize, t.bold);
  if (t.wrap && maxWidth > 0) lines = Wrap(lines, scale, maxWidth);
  // A thin outline still gets one pixel: 0.3 at scale 1 rounds to 0 and is raised to 1.
  int outlinePx = t.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(t.outlineWidth * scale))) : 0;
  std::vector<std::vector<Text::Piece>> linePieces;
  std::vector<float> lineWidths;
  float y = 0, blockW = 0;
  for (auto& line : lines) {
    int basePx = std::max(1, static_cast<int>(std::lround(t.fontSize * scale)));
    TTF_Font* base = Font(t.bold, basePx, 0);
    if (!base) return;
    // Starting from the label's own font gives a line without runs its height.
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
      if (!s) continue;
      // Puts all runs of a line on one baseline: with a line ascent of 40, a run of ascent 30
      // starts 10 pixels lower.
      float top = y + static_cast<float>(ascent - TTF_FontAscent(f));
      if (outlinePx > 0) {
        if (TTF_Font* of = Font(run.bold, px, outlinePx)) {
          if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, run.text.c_str(), SDL_Color{255, 255, 255, 255})) {
            // The outlined surface extends outlinePx beyond the glyphs, so it is moved back by
            // that much to sit around the fill, which follows it in the list.
            pieces.push_back({SurfaceTexture(os), {x - outlinePx, top - outlinePx}, t.outlineColor, true});
            SDL_FreeSurface(os);
          }
        }
      }
      pieces.push_back({SurfaceTexture(s), {x, top}, run.colored ? run.color : Color::White(), false});
      x += static_cast<float>(s->w);
      SDL_FreeSurface(s);
    }
    linePieces.push_back(std::move(pieces));
    lineWidths.push_back(x);
    blockW = std::max(blockW, x);
    y += static_cast<float>(lineSkip);
  }
  // The remainder picks the column: in a block 100 wide, a line of 60 moves by 0, 20 or 40.
  int col = static_cast<int>(t.align) % 3;
  for (std::size_t i = 0; i < linePieces.size(); ++i) {
    float dx = col == 0 ? 0 : col == 1 ? (blockW - lineWidths[i]) / 2 : blockW - lineWidths[i];
    for (auto& p : linePieces[i]) {
      p.offset.x += dx;
      t.layout.pieces.push_back(std::move(p));
    }
  }
  t.layout.size = {blockW, y};
}

}  // namespace Platform::Engine
