#include "platform/engine/Components.h"

#include "platform/engine/EngineInternals.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/sdl/LateLibraries.h"

namespace Platform::Engine {

namespace {
std::atomic<std::uint64_t> g_textureSerial{0};
}

Texture::Texture(PixelImage image) : serial(++g_textureSerial), _image(std::move(image)) {}

Texture::~Texture() { ReleaseUpload(*this); }

SpritePtr MakeSprite(PixelImage image, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::make_shared<Texture>(std::move(image));
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

bool SavePng(const PixelImage& image, const std::string& path) {
  if (image.Empty()) {
    Log::Error("Can not write an empty image to {}", path);
    return false;
  }
  const Sdl::ImageLibrary* lib = Sdl::Image();
  if (!lib) {
    Log::Error("Can not write {}: no PNG writer", path);
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) {
    Log::Error("Can not write {}: {}", path, SDL_GetError());
    return false;
  }
  // Encoded in memory and written by us: SDL's file stream drops the errors of its last flush, so a
  // full disk would pass for a written file.
  std::string png;
  SDL_RWops* out = SDL_AllocRW();
  if (!out) {
    SDL_FreeSurface(surface);
    Log::Error("Can not write {}: {}", path, SDL_GetError());
    return false;
  }
  out->hidden.unknown.data1 = &png;
  out->size = [](SDL_RWops*) -> Sint64 { return -1; };
  out->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  out->read = [](SDL_RWops*, void*, std::size_t, std::size_t) -> std::size_t { return 0; };
  out->write = [](SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) -> std::size_t {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
  };
  out->close = [](SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  };
  const int rc = lib->IMG_SavePNG_RW(surface, out, 1);
  SDL_FreeSurface(surface);
  if (rc != 0) {
    Log::Error("Can not write {}: {}", path, SDL_GetError());
    return false;
  }
  return WriteWhole(path, png);
}

PixelImage LoadPng(const std::string& path) {
  const Sdl::ImageLibrary* lib = Sdl::Image();
  if (!lib) {
    Log::Error("Can not read {}: no PNG reader", path);
    return {};
  }
  SDL_Surface* loaded = lib->IMG_Load(path.c_str());
  if (!loaded) {
    Log::Error("Can not read {}: {}", path, SDL_GetError());
    return {};
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return {};
  PixelImage img(rgba->w, rgba->h);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(img.At(0, y), static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return img;
}

bool Canvas::IsRoot() const {
  for (Node* p = GetNode()->Parent(); p; p = p->Parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::ScaleFor(float w, float h) {
  if (w <= 0 || h <= 0) return 1;
  return std::min(w / kReferenceWidth, h / kReferenceHeight);
}

void Canvas::Start() {}

void Image::SetNativeSize() {
  if (sprite && sprite->texture)
    GetNode()->SetSize(
        {static_cast<float>(sprite->texture->Width()), static_cast<float>(sprite->texture->Height())});
}

Text::~Text() = default;

void Text::SetText(std::string text) { _text = std::move(text); }

namespace {
std::optional<Color> ParseHex(const std::string& v) {
  std::string h = v;
  if (!h.empty() && h[0] == '#') h = h.substr(1);
  if (h.size() != 6 && h.size() != 8) return std::nullopt;
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  auto byte = [&](int i) { return static_cast<float>(std::stoi(h.substr(i, 2), nullptr, 16)) / 255.f; };
  return Color{byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.f};
}
}  // namespace

std::vector<std::vector<Text::Run>> Text::Parse(const std::string& text, bool rich, int baseSize,
                                                bool baseBold) {
  std::vector<std::vector<Run>> lines(1);
  std::vector<bool> boldStack{baseBold};
  std::vector<int> sizeStack{baseSize};
  std::vector<std::optional<Color>> colorStack{std::nullopt};
  std::string current;
  auto flush = [&] {
    if (current.empty()) return;
    Run r;
    r.text = std::move(current);
    r.bold = boldStack.back();
    r.size = sizeStack.back();
    if (colorStack.back()) {
      r.color = *colorStack.back();
      r.colored = true;
    }
    lines.back().push_back(std::move(r));
    current.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      flush();
      lines.emplace_back();
      ++i;
      continue;
    }
    if (rich && c == '<') {
      auto close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        bool known = true;
        if (tag == "b") {
          flush();
          boldStack.push_back(true);
        } else if (tag == "/b") {
          flush();
          if (boldStack.size() > 1) boldStack.pop_back();
        } else if (tag.rfind("color=", 0) == 0 && ParseHex(tag.substr(6))) {
          flush();
          colorStack.push_back(ParseHex(tag.substr(6)));
        } else if (tag == "/color") {
          flush();
          if (colorStack.size() > 1) colorStack.pop_back();
        } else if (tag.rfind("size=", 0) == 0 && tag.size() > 5 &&
                   std::all_of(tag.begin() + 5, tag.end(),
                               [](char d) { return std::isdigit(static_cast<unsigned char>(d)); })) {
          flush();
          sizeStack.push_back(std::clamp(std::stoi(tag.substr(5)), 1, 1000));
        } else if (tag == "/size") {
          flush();
          if (sizeStack.size() > 1) sizeStack.pop_back();
        } else {
          known = false;  // shown as written
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    current += c;
    ++i;
  }
  flush();
  return lines;
}

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (Node* n = GetNode(); n; n = n->Parent())
    if (auto* g = n->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

void ScrollView::Clamp() {
  if (!content) return;
  Vector2 vmin, vmax, cmin, cmax;
  GetNode()->LocalRect(vmin, vmax);
  content->LocalRect(cmin, cmax);
  // Content bounds in the viewport's frame (content is a direct child, unrotated).
  Affine m = content->LocalMatrix();
  Vector2 lo = m.Apply(cmin), hi = m.Apply(cmax);
  Vector2 shift{};
  auto axis = [](float lo, float hi, float vlo, float vhi, bool top) {
    if (hi - lo <= vhi - vlo) return top ? vhi - hi : vlo - lo;
    if (lo > vlo) return vlo - lo;
    if (hi < vhi) return vhi - hi;
    return 0.f;
  };
  if (horizontal) shift.x = axis(lo.x, hi.x, vmin.x, vmax.x, false);
  if (vertical) shift.y = axis(lo.y, hi.y, vmin.y, vmax.y, true);
  content->SetAnchoredPosition(content->AnchoredPosition() + shift);
}

void ScrollView::ScrollBy(Vector2 delta) {
  if (!content) return;
  Vector2 d{horizontal ? delta.x : 0.f, vertical ? delta.y : 0.f};
  content->SetAnchoredPosition(content->AnchoredPosition() + d);
  Clamp();
}

void Slider::SetValue(float v) {
  _value = std::clamp(v, 0.f, 1.f);
  if (fill) {
    auto& r = fill->Rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {_value, 1};
    r.sizeDelta = {0, 0};
    r.pivot = {0, 0.5f};
    r.anchoredPosition = {0, 0};
  }
}

void ParticleBurst::Start() {
  _particles.clear();
  Vector3 origin = GetNode()->Position();
  for (int i = 0; i < settings.count; ++i) {
    float angle = _random->Value() * 2 * std::numbers::pi_v<float>;
    float speed = settings.speedMin + (settings.speedMax - settings.speedMin) * _random->Value();
    Particle p;
    p.position = {origin.x + (_random->Value() - 0.5f) * settings.emitSize.x,
                  origin.y + (_random->Value() - 0.5f) * settings.emitSize.y};
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.size = 1 + settings.sizeJitter * (2 * _random->Value() - 1);
    p.angle = _random->Value() * 360;
    p.spinRate = settings.spin * (2 * _random->Value() - 1);
    _particles.push_back(p);
  }
  _emitted = true;
}

void ParticleBurst::Update(float dt) {
  for (auto& p : _particles) {
    p.velocity.y += settings.gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.angle += p.spinRate * dt;
    p.age += dt;
  }
  std::erase_if(_particles, [&](const Particle& p) { return p.age >= settings.lifetime; });
  if (Done() && destroyWhenDone) GetNode()->Destroy();
}

}  // namespace Platform::Engine
