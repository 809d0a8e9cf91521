#include <algorithm>
#include <cmath>

#include "platform/engine/EngineInternals.h"
#include "platform/log/Log.h"

namespace Platform::Engine {

namespace {

// What a frame shows, in 64 bits: equal for two frames that would draw the same pixels.
std::uint64_t Fingerprint(const std::vector<DrawItem>& items, Color background, int w, int h) {
  std::uint64_t f = 1469598103934665603ull;
  auto mix = [&f](const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) f = (f ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  mix(&background, sizeof background);
  mix(&w, sizeof w);
  mix(&h, sizeof h);
  for (const DrawItem& d : items) {
    std::uint64_t serial = d.texture ? d.texture->serial : 0;
    mix(&serial, sizeof serial);
    mix(&d.source, sizeof d.source);
    mix(&d.center, sizeof d.center);
    mix(&d.size, sizeof d.size);
    mix(&d.angle, sizeof d.angle);
    mix(&d.color, sizeof d.color);
    bool flags[3] = {d.flipX, d.flipY, d.clipped};
    mix(flags, sizeof flags);
    if (d.clipped) mix(&d.clip, sizeof d.clip);
  }
  return f;
}

// Whole pixels: the software renderer truncates, and a size one pixel short means a slow scaled blit.
// False for an item whose corners are not finite or lie beyond any screen, whose conversion to int
// would be undefined.
bool PixelRect(const DrawItem& d, float& x0, float& y0, SDL_Rect& dst) {
  constexpr float kFar = 1 << 24;
  x0 = std::round(d.center.x - d.size.x / 2), y0 = std::round(d.center.y - d.size.y / 2);
  const float x1 = std::round(d.center.x + d.size.x / 2), y1 = std::round(d.center.y + d.size.y / 2);
  for (float v : {x0, y0, x1, y1})
    if (!(std::abs(v) <= kFar)) return false;
  dst = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  return true;
}

}  // namespace

void Engine::Render() {
  if (!_sdl->renderer) return;
  SDL_Renderer* r = _sdl->renderer;
  std::vector<DrawItem>& items = _sdl->items;
  BuildDrawList(items, false);
  // A window keeps showing its last frame: an unchanged one is not drawn again, which lets a still
  // game sleep. Runs on a fixed step draw every frame, so that they stay the same whatever the timing.
  _sdl->presented = true;
  if (_sdl->window && !_options.fixedDt) {
    const std::uint64_t shown = Fingerprint(items, _camera.background, _screenW, _screenH);
    bool shot = std::any_of(_options.screenshots.begin(), _options.screenshots.end(),
                            [this](const ScreenshotRequest& s) { return s.frame == RunFrame(); });
    if (shown == _sdl->shown && !_sdl->redraw && !shot) {
      items.clear();
      _sdl->presented = false;
      return;
    }
    _sdl->shown = shown;
    _sdl->redraw = false;
  }
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  // Headless, the frame is our own surface, so the blends that SDL runs through its slow generic
  // loop are done here (see BlendCopy).
  SDL_Surface* direct = _sdl->target;
  const SDL_Rect screen = direct ? SDL_Rect{0, 0, direct->w, direct->h} : SDL_Rect{0, 0, _screenW, _screenH};
  auto whole = [&](const DrawItem& d, const Texture& tex, const SDL_Rect& dst) {
    const int* o = tex.opaqueRect;
    return !d.clipped && d.source.w == 0 && std::abs(d.angle) < 0.01f && !d.flipX && !d.flipY &&
           byte(d.color.a) == 255 && o[2] == tex.Width() && o[3] == tex.Height() && dst.w == tex.Width() &&
           dst.h == tex.Height() && dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= _screenW &&
           dst.y + dst.h >= _screenH;
  };
  bool covered = false;  // an opaque picture that fills the screen comes first: no need to clear
  for (auto& d : items) {
    float x0 = 0, y0 = 0;
    SDL_Rect dst;
    if (d.color.a <= 0.001f || d.size.x <= 0 || d.size.y <= 0 || !PixelRect(d, x0, y0, dst)) continue;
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
    float x0 = 0, y0 = 0;
    SDL_Rect dst;
    if (d.color.a <= 0.001f || d.size.x <= 0 || d.size.y <= 0 || !PixelRect(d, x0, y0, dst)) continue;
    bool turned = std::abs(d.angle) >= 0.01f || d.flipX || d.flipY;
    SDL_Rect visible;
    SDL_Rect bounds = screen;
    if (d.clipped && !SDL_IntersectRect(&screen, &d.clip, &bounds)) continue;
    // Nothing of an upright copy outside the screen (or its clip) would show.
    if (!turned && !SDL_IntersectRect(&dst, &bounds, &visible)) continue;
    Texture& tex = *d.texture;
    SDL_Texture* t = Upload(r, tex);  // also finds the opaque rectangle
    if (!t) continue;
    Uint8 mod[4] = {byte(d.color.r), byte(d.color.g), byte(d.color.b), byte(d.color.a)};
    const bool sliced = d.source.w > 0;
    const SDL_Rect src = sliced ? d.source : SDL_Rect{0, 0, tex.Width(), tex.Height()};
    const SDL_Rect* srcp = sliced ? &d.source : nullptr;
    // One colour (the dimming cover, plain panels, the middle of a sliced one): a filled rectangle,
    // not a per-pixel copy.
    const bool pixel = sliced && src.w == 1 && src.h == 1;
    const bool fill = (tex.solid || pixel) && !turned;
    const std::uint8_t* colour = pixel ? tex.Image().At(src.x, src.y) : tex.solidColor;
    Uint8 fillColor[4];
    for (int c = 0; c < 4; ++c) fillColor[c] = static_cast<Uint8>(colour[c] * mod[c] / 255);
    if (fill && direct) {
      SDL_RenderFlush(r);
      BlendFill(direct, visible, fillColor);
      continue;
    }
    bool modulated = (mod[0] & mod[1] & mod[2] & mod[3]) != 255;
    bool scaled = dst.w != src.w || dst.h != src.h;
    const int* o = tex.opaqueRect;
    bool opaque = o[0] <= src.x && o[1] <= src.y && src.x + src.w <= o[0] + o[2] &&
                  src.y + src.h <= o[1] + o[3] && mod[3] == 255;
    if (direct && !turned && !opaque && (modulated || scaled || sliced) &&
        (!scaled || SDL_RectEquals(&visible, &dst))) {
      SDL_RenderFlush(r);
      BlendCopy(tex.Image(), src, direct, dst, visible, mod);
      continue;
    }
    if (d.clipped) {
      SDL_RenderSetClipRect(r, &d.clip);
      clipOn = true;
    } else if (clipOn) {
      SDL_RenderSetClipRect(r, nullptr);
      clipOn = false;
    }
    if (fill) {
      SDL_SetRenderDrawColor(r, fillColor[0], fillColor[1], fillColor[2], fillColor[3]);
      SDL_RenderFillRect(r, &dst);
      continue;
    }
    SDL_SetTextureColorMod(t, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(t, mod[3]);
    if (turned) {
      SDL_FRect fdst{x0, y0, static_cast<float>(dst.w), static_cast<float>(dst.h)};
      int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
      SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopyExF(r, t, srcp, &fdst, d.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
      continue;
    }
    // A big opaque middle at full alpha is copied, and only the rim around it is blended.
    bool split = !sliced && !opaque && !scaled && mod[3] == 255 && o[2] * o[3] >= kMinOpaqueSplit;
    if (!split) {
      SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopy(r, t, srcp, &dst);
      continue;
    }
    const int w = tex.Width(), h = tex.Height();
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
  TakeScreenshots(false);
  if (_sdl->window) {
    // The back buffer is undefined after presenting, so a last-frame shot keeps a copy.
    bool keepLast = false;
    for (auto& s : _options.screenshots) keepLast = keepLast || s.frame < 0;
    if (keepLast) _sdl->lastFrame = ReadPixels();
    SDL_RenderPresent(r);
  }
}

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

bool Engine::Screenshot(const std::string& path) {
  PixelImage img = _sdl->lastFrame.Empty() ? ReadPixels() : _sdl->lastFrame;
  if (img.Empty()) return false;
  if (!SavePng(img, path)) return false;
  Log::Info("Screenshot of frame {} written to {}", _frame, path);
  return true;
}

void Engine::RequestScreenshot(const std::string& path) {
  _options.screenshots.push_back({path, RunFrame()});
}

void Engine::TakeScreenshots(bool last) {
  for (auto& s : _options.screenshots) {
    if (last ? s.frame < 0 : s.frame == RunFrame()) {
      PixelImage img = last ? (_sdl->lastFrame.Empty() ? ReadPixels() : _sdl->lastFrame) : ReadPixels();
      if (!img.Empty() && SavePng(img, s.path))
        Log::Info("Screenshot of frame {} written to {}", _frame, s.path);
    }
  }
}

}  // namespace Platform::Engine
