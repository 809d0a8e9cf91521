#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "platform/engine/EngineInternals.h"
#include "platform/engine/LabelCache.h"
#include "platform/log/Log.h"

namespace Platform::Engine {

namespace {

bool g_ttfOpen = false;
std::string g_fontPath, g_boldFontPath;

std::map<std::tuple<bool, int, int>, TTF_Font*>& Fonts() {
  static std::map<std::tuple<bool, int, int>, TTF_Font*> fonts;
  return fonts;
}

bool OpenTtf() {
  if (!g_ttfOpen) {
    if (TTF_Init() != 0) {
      Log::Error("Text is not available: {}", TTF_GetError());
      return false;
    }
    g_ttfOpen = true;
  }
  return true;
}

TTF_Font* Font(bool bold, int px, int outline) {
  if (!OpenTtf()) return nullptr;
  auto key = std::make_tuple(bold, px, outline);
  auto it = Fonts().find(key);
  if (it != Fonts().end()) return it->second;
  const std::string& path = bold ? g_boldFontPath : g_fontPath;
  TTF_Font* font = TTF_OpenFont(path.c_str(), px);
  if (!font) Log::Error("Can not open the font {}: {}", path, TTF_GetError());
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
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

// Labels kept for the next launch (LabelCache), by everything their layout was made from. Laid out
// on the main thread; the kept ones are read from the art cache's writer.
struct Labels {
  std::mutex mutex;
  bool recording = false;
  std::map<std::string, Text::Layout> recorded, seeded;
};

Labels& KeptLabels() {
  static Labels labels;
  return labels;
}

// A float by its bits: exact, and the same text in every locale. Copied rather than bit_cast, which
// the browser build's standard library lacks.
static_assert(sizeof(float) == sizeof(std::uint32_t));
std::string Bits(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return fmt::format("{:08x}", bits);
}

std::string KeyName(const Text::LayoutKey& k) {
  return fmt::format("{}|{}|{}|{}|{}|{}|{}x{}|{}", k.fontSize, k.bold, k.richText, k.wrap,
                     Bits(k.outlineWidth), Bits(k.scale), k.boxWidthTenths, k.boxHeightTenths, k.text);
}

// A piece's numbers: its index, the label's count of pieces, its offset x and y, outline (0 or 1),
// colour r, g, b, a and the block's width and height. Its name is the label's key.
constexpr std::size_t kPieceNumbers = 11;
// The fields of a key before its text.
constexpr int kKeyFields = 7;
// No label is wider or taller than the largest picture.
constexpr float kMaxBlock = 16384;

// What a piece's name and numbers say.
struct PieceName {
  std::size_t index = 0, count = 0;
  Vector2 offset, blockSize;
  bool outline = false;
  Color color;
  std::string_view key;
};

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

// A count or an index: a whole number from 0 to `most`.
std::optional<std::size_t> Whole(float v, float most) {
  if (!Within(v, 0, most) || v != std::floor(v)) return std::nullopt;
  return static_cast<std::size_t>(v);
}

// The piece a picture of this name, numbers and size is, when a layout could have made it: one of at
// most an outline and a fill per byte of the text, placed on or beside a block no larger than a
// picture, in a colour of plain channels. Anything else (a count that no text has, NaN, infinities)
// is no piece.
std::optional<PieceName> ReadPiece(std::string_view key, std::span<const float> n, Art::ImageSize picture) {
  if (n.size() != kPieceNumbers) return std::nullopt;
  std::string_view text = key;
  for (int i = 0; i < kKeyFields; ++i) {
    const auto bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    text.remove_prefix(bar + 1);
  }
  const auto count = Whole(n[1], 2 * static_cast<float>(text.size()));
  const auto index = Whole(n[0], count ? static_cast<float>(*count) - 1 : -1);
  if (!count || !index || (n[4] != 0 && n[4] != 1)) return std::nullopt;
  for (int c = 5; c < 9; ++c)
    if (!Within(n[c], 0, 1)) return std::nullopt;
  const float w = n[9], h = n[10];
  if (!Within(w, 0, kMaxBlock) || !Within(h, 0, kMaxBlock)) return std::nullopt;
  const float pw = static_cast<float>(picture.width), ph = static_cast<float>(picture.height);
  if (!Within(n[2], -pw, w + pw) || !Within(n[3], -ph, h + ph)) return std::nullopt;
  return PieceName{*index, *count, {n[2], n[3]}, {w, h}, n[4] == 1, {n[5], n[6], n[7], n[8]}, key};
}

}  // namespace

namespace LabelCache {

void Record() {
  Labels& labels = KeptLabels();
  std::lock_guard lock(labels.mutex);
  labels.recording = true;
}

void Stop() {
  Labels& labels = KeptLabels();
  std::lock_guard lock(labels.mutex);
  labels.recording = false;
}

std::vector<Art::ArtImage> Kept() {
  Labels& labels = KeptLabels();
  std::lock_guard lock(labels.mutex);
  std::vector<Art::ArtImage> out;
  for (const auto& [key, layout] : labels.recorded) {
    const auto& pieces = layout.pieces;
    if (pieces.empty() || std::any_of(pieces.begin(), pieces.end(), [](const auto& p) { return !p.texture; }))
      continue;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Text::Piece& p = pieces[i];
      out.push_back({key,
                     // A texture's pixels never change: shared with it rather than copied.
                     std::shared_ptr<const PixelImage>(p.texture, &p.texture->Image()),
                     Art::ArtKind::LabelPiece,
                     std::vector<float>{static_cast<float>(i), static_cast<float>(pieces.size()), p.offset.x,
                                        p.offset.y, p.outline ? 1.f : 0.f, p.color.r, p.color.g, p.color.b,
                                        p.color.a, layout.size.x, layout.size.y}});
    }
  }
  return out;
}

bool Fits(std::string_view key, std::span<const float> numbers, Art::ImageSize size) {
  return ReadPiece(key, numbers, size).has_value();
}

void Seed(const std::vector<Art::ArtImage>& pictures) {
  struct Partial {
    Text::Layout layout;
    std::size_t found = 0;
  };
  std::map<std::string, Partial, std::less<>> partial;
  for (const Art::ArtImage& picture : pictures) {
    if (picture.Empty() || picture.kind != Art::ArtKind::LabelPiece) continue;
    const auto piece = ReadPiece(picture.name, picture.numbers, {picture.Width(), picture.Height()});
    if (!piece) continue;
    auto at = partial.find(piece->key);
    if (at == partial.end()) at = partial.emplace(std::string(piece->key), Partial{}).first;
    Partial& label = at->second;
    auto& pieces = label.layout.pieces;
    if (pieces.empty()) pieces.resize(piece->count);
    if (pieces.size() != piece->count || pieces[piece->index].texture) continue;
    pieces[piece->index] = {std::make_shared<Texture>(picture.pixels), piece->offset, piece->color,
                            piece->outline};
    label.layout.size = piece->blockSize;
    ++label.found;
  }
  Labels& labels = KeptLabels();
  std::lock_guard lock(labels.mutex);
  for (auto& [key, label] : partial)
    if (label.found == label.layout.pieces.size()) labels.seeded[key] = std::move(label.layout);
}

void Clear() {
  Labels& labels = KeptLabels();
  std::lock_guard lock(labels.mutex);
  labels.recording = false;
  labels.recorded.clear();
  labels.seeded.clear();
}

std::string FontStamp() {
  SDL_version ttf;
  SDL_TTF_VERSION(&ttf);
  int ft[3] = {0, 0, 0}, hb[3] = {0, 0, 0};
  // FreeType's version is known once it has started.
  if (OpenTtf()) TTF_GetFreeTypeVersion(&ft[0], &ft[1], &ft[2]);
  TTF_GetHarfBuzzVersion(&hb[0], &hb[1], &hb[2]);
  std::string out = fmt::format("SDL_ttf {}.{}.{}, FreeType {}.{}.{}, HarfBuzz {}.{}.{}", ttf.major,
                                ttf.minor, ttf.patch, ft[0], ft[1], ft[2], hb[0], hb[1], hb[2]);
  for (const std::string& path : {g_fontPath, g_boldFontPath}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto written = std::filesystem::last_write_time(path, error);
    out += error ? fmt::format(", {} (missing)", path)
                 : fmt::format(", {} ({} bytes, {})", path, size, written.time_since_epoch().count());
  }
  return out;
}

}  // namespace LabelCache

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

namespace {

// The pieces of the text at `scale`, wrapped to maxWidth pixels when the label wraps; false when a
// font is missing.
bool Compose(const Text& t, float scale, float maxWidth, Text::Layout& out) {
  out.pieces.clear();
  auto lines = Text::Parse(t.GetText(), t.richText, t.fontSize, t.bold);
  if (t.wrap && maxWidth > 0) lines = Wrap(lines, scale, maxWidth);
  int outlinePx = t.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(t.outlineWidth * scale))) : 0;
  std::vector<std::vector<Text::Piece>> linePieces;
  std::vector<float> lineWidths;
  float y = 0, blockW = 0;
  for (auto& line : lines) {
    int basePx = std::max(1, static_cast<int>(std::lround(t.fontSize * scale)));
    TTF_Font* base = Font(t.bold, basePx, 0);
    if (!base) return false;
    int ascent = TTF_FontAscent(base), lineSkip = TTF_FontLineSkip(base);
    for (auto& run : line) {
      TTF_Font* f = Font(run.bold, std::max(1, static_cast<int>(std::lround(run.size * scale))), 0);
      if (!f) return false;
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
      float top = y + static_cast<float>(ascent - TTF_FontAscent(f));
      if (outlinePx > 0) {
        if (TTF_Font* of = Font(run.bold, px, outlinePx)) {
          if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, run.text.c_str(), SDL_Color{255, 255, 255, 255})) {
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
  int col = static_cast<int>(t.align) % 3;
  for (std::size_t i = 0; i < linePieces.size(); ++i) {
    float dx = col == 0 ? 0 : col == 1 ? (blockW - lineWidths[i]) / 2 : blockW - lineWidths[i];
    for (auto& p : linePieces[i]) {
      p.offset.x += dx;
      out.pieces.push_back(std::move(p));
    }
  }
  out.size = {blockW, y};
  out.lines = static_cast<int>(lines.size());
  return true;
}

// One line is held to the box's width only: a font's line height is more than its size, and a
// caption a little taller than its box overlaps nothing. Several lines are held to its height too.
float FitFactor(const Text::Layout& layout, Vector2 box) {
  float f = 1;
  if (box.x > 0 && layout.size.x > box.x) f = box.x / layout.size.x;
  if (layout.lines > 1 && box.y > 0 && layout.size.y > box.y) f = std::min(f, box.y / layout.size.y);
  return f;
}

// Whole pixels round the glyphs, so a text may stay a pixel too wide at a smaller size: a few
// tries, each a little smaller than the last.
constexpr int kFitTries = 6;
constexpr float kFitStep = 0.97f;

}  // namespace

void LayoutText(Text& t, float scale, Vector2 box) {
  const long boxW = box.x > 0 ? std::lround(box.x * 10) : 0, boxH = box.y > 0 ? std::lround(box.y * 10) : 0;
  Text::LayoutKey& k = t.layout.key;
  // Compared field by field, so that an unchanged label costs no allocation.
  const bool same = k.text == t.GetText() && k.fontSize == t.fontSize && k.bold == t.bold &&
                    k.richText == t.richText && k.wrap == t.wrap && k.outlineWidth == t.outlineWidth &&
                    k.scale == scale;
  if (same && k.boxWidthTenths == boxW && k.boxHeightTenths == boxH) return;
  // A text at its own size that still fits a box of another size needs no new pictures.
  if (same && !t.wrap && t.layout.fit == 1 && FitFactor(t.layout, {boxW / 10.f, boxH / 10.f}) >= 1) {
    k.boxWidthTenths = boxW;
    k.boxHeightTenths = boxH;
    return;
  }
  t.layout = {};
  t.layout.key = {t.GetText(), t.fontSize, t.bold, t.richText, t.wrap, t.outlineWidth, scale, boxW, boxH};
  Labels& labels = KeptLabels();
  std::unique_lock lock(labels.mutex);
  std::string keyName;
  if (labels.recording || !labels.seeded.empty()) keyName = KeyName(t.layout.key);
  if (auto it = labels.seeded.find(keyName); it != labels.seeded.end()) {
    t.layout.size = it->second.size;
    t.layout.pieces = it->second.pieces;
    t.layout.fit = 0;
    if (labels.recording) labels.recorded.emplace(keyName, t.layout);
    return;
  }
  // The fonts are the main thread's alone.
  lock.unlock();
  const Vector2 fitBox{boxW / 10.f, boxH / 10.f};
  if (!Compose(t, scale, fitBox.x, t.layout)) return;
  float fit = FitFactor(t.layout, fitBox);
  for (int i = 0; i < kFitTries && fit < 1; ++i) {
    t.layout.fit *= std::min(fit, kFitStep);
    if (!Compose(t, scale * t.layout.fit, fitBox.x, t.layout)) return;
    fit = FitFactor(t.layout, fitBox);
  }
  lock.lock();
  if (labels.recording) labels.recorded.emplace(keyName, t.layout);
}

}  // namespace Platform::Engine
