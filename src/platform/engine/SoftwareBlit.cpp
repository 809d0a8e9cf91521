#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/EngineInternals.h"

namespace Platform::Engine {

namespace {

std::uintptr_t g_rendererGeneration = 0;

// A large rectangle of fully opaque pixels (largest rectangle under a histogram of opaque runs, looked
// for on every fourth row and the last). Drawn at full alpha it is a plain copy: blending in software
// costs several times more.
void FindOpaqueRect(const PixelImage& img, int out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  const int w = img.width, h = img.height;
  // Most big pictures (the background) are opaque throughout: one pass over alpha settles them.
  std::uint8_t alpha = 255;
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) alpha &= img.rgba[i];
  if (alpha == 255) {
    out[2] = w, out[3] = h;
    return;
  }
  std::vector<int> heights(static_cast<std::size_t>(w) + 1, 0);
  std::vector<int> stack;
  stack.reserve(heights.size());
  long best = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = img.At(0, y);
    for (int x = 0; x < w; ++x) heights[x] = row[x * 4 + 3] == 255 ? heights[x] + 1 : 0;
    // A rectangle found a few rows early is at most three rows short, for a quarter of the work.
    if (y % 4 != 3 && y != h - 1) continue;
    stack.clear();
    for (int x = 0; x <= w; ++x) {
      int hx = x < w ? heights[x] : 0;
      while (!stack.empty() && heights[stack.back()] >= hx) {
        int top = heights[stack.back()];
        stack.pop_back();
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

// Our RGBA bytes into a texture of `format`, rows `pitch` bytes apart. The software renderer's
// ARGB is a swap of red and blue, done here: SDL's general conversion is several times slower.
void ConvertPixels(const PixelImage& img, Uint32 format, std::uint8_t* out, int pitch) {
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  if (format == SDL_PIXELFORMAT_ABGR8888) {
    for (int y = 0; y < img.height; ++y)
      std::memcpy(out + static_cast<std::size_t>(y) * pitch, img.At(0, y), row);
  } else if (format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = 0; y < img.height; ++y) {
      const std::uint8_t* in = img.At(0, y);
      std::uint8_t* to = out + static_cast<std::size_t>(y) * pitch;
      for (std::size_t i = 0; i < row; i += 4) {
        Uint32 p;
        std::memcpy(&p, in + i, 4);
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(to + i, &p, 4);
      }
    }
  } else {
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_ABGR8888, img.rgba.data(), img.width * 4, format,
                      out, pitch);
  }
}

#if defined(__SSE2__)
// x / 255 in each 16-bit lane, exact for every product of two bytes.
__m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
#endif

}  // namespace

void NewRendererGeneration() { ++g_rendererGeneration; }

// The software renderer's blend of a colour- or alpha-modulated or nearest-scaled copy, to the bit:
// src modulated and premultiplied, then dst = src + (255 - srcA) * dst / 255 in every channel. SDL
// runs these through a generic per-pixel loop that re-derives its set-up on every call; this one
// skips transparent pixels and hoists the modulation into tables. `src` is the part of the image
// drawn, `visible` the part of `dst` to write; a scaled copy must be whole (SDL re-derives the source
// of a clipped scaled copy).
void BlendCopy(const PixelImage& img, const SDL_Rect& src, SDL_Surface* target, const SDL_Rect& dst,
               const SDL_Rect& visible, const Uint8 mod[4]) {
  std::uint8_t tab[4][256];
  for (int c = 0; c < 4; ++c)
    for (unsigned v = 0; v < 256; ++v) tab[c][v] = static_cast<std::uint8_t>(v * mod[c] / 255);
  const std::uint64_t incx = (static_cast<std::uint64_t>(src.w) << 16) / static_cast<unsigned>(dst.w);
  const std::uint64_t incy = (static_cast<std::uint64_t>(src.h) << 16) / static_cast<unsigned>(dst.h);
  std::vector<int> cols(static_cast<std::size_t>(visible.w));
  for (int i = 0; i < visible.w; ++i)
    cols[i] =
        src.x + static_cast<int>((incx / 2 + incx * static_cast<unsigned>(visible.x - dst.x + i)) >> 16);
#if defined(__SSE2__)
  const bool contiguous = incx == (1u << 16);
  const __m128i zero = _mm_setzero_si128();
  // Per 16-bit lane, blue green red alpha: the modulation, and (0, 0, 0, 255) to pick alpha.
  const __m128i modv = _mm_setr_epi16(mod[2], mod[1], mod[0], mod[3], mod[2], mod[1], mod[0], mod[3]);
  const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
  const __m128i colorLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
  // Two source pixels (red green blue alpha, 16 bits a channel) over two destination pixels.
  auto blend = [&](__m128i s, __m128i d) {
    s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
    s = Div255(_mm_mullo_epi16(s, modv));
    const __m128i a =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    s = Div255(_mm_mullo_epi16(s, _mm_or_si128(_mm_and_si128(a, colorLanes), alphaLane)));
    return _mm_add_epi16(s, Div255(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
  };
#endif
  for (int j = 0; j < visible.h; ++j) {
    int sy = src.y + static_cast<int>((incy / 2 + incy * static_cast<unsigned>(visible.y - dst.y + j)) >> 16);
    const std::uint8_t* row = img.At(0, sy);
    auto* out = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(target->pixels) +
                                          (visible.y + j) * target->pitch) +
                visible.x;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= visible.w; i += 4) {
      __m128i s;
      if (contiguous) {
        s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + cols[i] * 4));
      } else {
        std::uint32_t p[4];
        for (int n = 0; n < 4; ++n) std::memcpy(&p[n], row + cols[i + n] * 4, 4);
        s = _mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]),
                           static_cast<int>(p[3]));
      }
      // Four transparent pixels leave the destination as it was.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), zero)) == 0xffff) continue;
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      const __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
      const __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < visible.w; ++i) {
      const std::uint8_t* p = row + cols[i] * 4;
      unsigned sa = tab[3][p[3]];
      if (sa == 0) continue;  // leaves every channel as it was
      unsigned sr = tab[0][p[0]], sg = tab[1][p[1]], sb = tab[2][p[2]];
      Uint32 d = out[i];
      if (sa == 255) {
        out[i] = 0xff000000u | sr << 16 | sg << 8 | sb;
        continue;
      }
      sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
      unsigned k = 255 - sa;
      unsigned da = d >> 24, dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
      out[i] = (sa + k * da / 255) << 24 | (sr + k * dr / 255) << 16 | (sg + k * dg / 255) << 8 |
               (sb + k * db / 255);
    }
  }
}

void BlendFill(SDL_Surface* target, const SDL_Rect& visible, const Uint8 color[4]) {
  const unsigned sa = color[3];
  if (sa == 0) return;
  // Every pixel gets the same blend: dst = src + (255 - srcA) * dst / 255 in each byte, with the
  // division done as (x + 1 + (x >> 8)) >> 8, exact for every product of two bytes.
  const unsigned k = 255 - sa;
  // Bytes of an ARGB pixel in memory: blue, green, red, alpha.
  const std::uint8_t src[4] = {
      static_cast<std::uint8_t>(color[2] * sa / 255u), static_cast<std::uint8_t>(color[1] * sa / 255u),
      static_cast<std::uint8_t>(color[0] * sa / 255u), static_cast<std::uint8_t>(sa)};
  auto blend = [k, &src](std::uint8_t* p, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const unsigned x = k * p[i];
      p[i] = static_cast<std::uint8_t>(src[i & 3] + ((x + 1 + (x >> 8)) >> 8));
    }
  };
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i mul = _mm_set1_epi16(static_cast<short>(k));
  Uint32 srcPixel;
  std::memcpy(&srcPixel, src, 4);
  const __m128i add = _mm_set1_epi32(static_cast<int>(srcPixel));
  auto scale = [&](__m128i half) { return Div255(_mm_mullo_epi16(half, mul)); };
#endif
  for (int j = 0; j < visible.h; ++j) {
    auto* out = static_cast<std::uint8_t*>(target->pixels) + (visible.y + j) * target->pitch + visible.x * 4;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= visible.w * 4; i += 16) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      const __m128i r =
          _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(r, add));
    }
#endif
    blend(out + i, visible.w * 4 - i);
  }
}

void ReleaseUpload(Texture& tex) {
  if (tex.handle && tex.owner == reinterpret_cast<void*>(g_rendererGeneration))
    SDL_DestroyTexture(static_cast<SDL_Texture*>(tex.handle));
  tex.handle = nullptr;
}

SDL_Texture* Upload(SDL_Renderer* r, Texture& tex) {
  if (tex.handle && tex.owner == reinterpret_cast<void*>(g_rendererGeneration))
    return static_cast<SDL_Texture*>(tex.handle);
  tex.handle = nullptr;
  const PixelImage& img = tex.Image();
  if (img.Empty()) return nullptr;
  // The renderer's own format: blits without conversion are several times faster in software.
  SDL_RendererInfo info{};
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  const bool known = SDL_GetRendererInfo(r, &info) == 0;
  if (known && info.num_texture_formats > 0 && SDL_BYTESPERPIXEL(info.texture_formats[0]) == 4 &&
      SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[0]))
    format = info.texture_formats[0];
  // A software renderer's texture is a surface in memory: the pixels are converted straight into it.
  const bool software = known && (info.flags & SDL_RENDERER_SOFTWARE);
  SDL_Texture* t = SDL_CreateTexture(
      r, format, software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, img.width, img.height);
  if (!t) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  std::vector<std::uint8_t> converted;
  if (!software || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
    converted.resize(img.rgba.size());
    pixels = converted.data();
    pitch = img.width * 4;
  }
  ConvertPixels(img, format, static_cast<std::uint8_t*>(pixels), pitch);
  if (converted.empty())
    SDL_UnlockTexture(t);
  else
    SDL_UpdateTexture(t, nullptr, converted.data(), pitch);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  if (tex.filtered) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  FindOpaqueRect(img, tex.opaqueRect);
  const std::uint8_t* first = img.rgba.data();
  tex.solid = true;
  for (std::size_t i = 4; i < img.rgba.size() && tex.solid; i += 4)
    tex.solid = std::equal(first, first + 4, img.rgba.data() + i);
  std::copy(first, first + 4, tex.solidColor);
  tex.handle = t;
  tex.owner = reinterpret_cast<void*>(g_rendererGeneration);
  return t;
}

}  // namespace Platform::Engine
