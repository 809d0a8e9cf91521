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

namespace Platform::Engine {

namespace {
// Textures built from an image take the next number, starting at 1. Atomic, so two threads
// creating textures can't get the same one.
std::atomic<std::uint64_t> g_textureSerial{0};
}

Texture::Texture(PixelImage image) : Texture(std::make_shared<const PixelImage>(std::move(image))) {}

Texture::Texture(std::shared_ptr<const PixelImage> image)
    : serial(++g_textureSerial), _image(image ? std::move(image) : std::make_shared<const PixelImage>()) {}

// Called from the destructor body, while the members are still intact for ReleaseUpload to read.
Texture::~Texture() { ReleaseUpload(*this); }

SpritePtr MakeSprite(PixelImage image, float pixelsPerUnit) {
  return MakeSprite(std::make_shared<const PixelImage>(std::move(image)), pixelsPerUnit);
}

SpritePtr MakeSprite(std::shared_ptr<const PixelImage> image, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::make_shared<Texture>(std::move(image));
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

bool Canvas::IsRoot() const {
  // Starts at the parent, so the canvas does not find itself; another canvas at any height above
  // makes this one nested.
  for (Node* p = GetNode()->Parent(); p; p = p->Parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::ScaleFor(float w, float h) {
  if (w <= 0 || h <= 0) return 1;
  // The smaller ratio lets the whole reference area fit: a screen 2 times as wide and 1.5 times as
  // high as the reference gives 1.5.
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
// Takes 6 or 8 hex digits with an optional '#'. Without alpha the color is opaque: "#FF8000"
// becomes 1, 0.502, 0, 1. The digits are checked first because stoi throws when it finds none.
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

// Splits text into lines of runs, each run having a single style. A stack per property holds the
// open tags, and its bottom entry, the base style, is not popped, so a stray closing tag changes
// nothing. With rich on, "a<b>c</b>" gives one line with "a" in the base style and "c" in bold.
std::vector<std::vector<Text::Run>> Text::Parse(const std::string& text, bool rich, int baseSize,
                                                bool baseBold) {
  std::vector<std::vector<Run>> lines(1);
  std::vector<bool> boldStack{baseBold};
  std::vector<int> sizeStack{baseSize};
  std::vector<std::optional<Color>> colorStack{std::nullopt};
  std::string current;
  // Must run before a stack changes, since the collected characters belong to the style open until
  // then. Nothing is added for empty text, so a blank line is an empty list of runs.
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
    // A moved-from string has unspecified content, so it is emptied explicitly.
    current.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      flush();
      // The stacks are left alone, so a style still open carries on into the next line.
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
          // Just the '<' is then taken as text and scanning goes on right behind it, so in "<x<b>"
          // the "<b>" still counts.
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
  // Begins at the button's own node, so a CanvasGroup there counts as much as one on an ancestor.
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
  // Two opposite corners are enough without rotation. The scale must be positive too, or lo and hi
  // would swap and the tests in axis would fail.
  Vector2 lo = m.Apply(cmin), hi = m.Apply(cmax);
  Vector2 shift{};
  // Returns how far to move the content along one axis. Content that fits is pinned to the high
  // edge when top is set, otherwise to the low edge. Larger content moves just to close a gap:
  // with a view of 0..100 and content at 20..220 the result is -20, which puts it at 0..200.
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
  // A disabled axis drops its part of the delta, because Clamp does not correct that axis
  // afterwards.
  Vector2 d{horizontal ? delta.x : 0.f, vertical ? delta.y : 0.f};
  content->SetAnchoredPosition(content->AnchoredPosition() + d);
  Clamp();
}

void Slider::SetValue(float v) {
  _value = std::clamp(v, 0.f, 1.f);
  if (fill) {
    // The fill is sized by its anchors alone, with no extra size or offset: a value of 0.25 spans
    // the left quarter of its parent and keeps doing so when the parent is resized.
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
    // Velocity changes before position, so gravity already counts in this step. It is added with
    // its sign, so a pull toward lower y needs a negative setting.
    p.velocity.y += settings.gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.angle += p.spinRate * dt;
    p.age += dt;
  }
  std::erase_if(_particles, [&](const Particle& p) { return p.age >= settings.lifetime; });
  // Asked after the removal, so that Done() judges the list as this step leaves it.
  if (Done() && destroyWhenDone) GetNode()->Destroy();
}

}  // namespace Platform::Engine
