#include "platform/engine/DemoScene.h"

#include <algorithm>
#include <cmath>

#include "platform/tween/Shortcuts.h"

namespace Platform::Engine::Demo {

// Each pixel's alpha is the share of its 16 sample points that fall inside the shape: 8 of 16
// gives 255 * 8 / 16 = 127. The alpha of the colour passed in is ignored.
PixelImage RoundedSquare(int size, Color color, float cornerFraction) {
  PixelImage img(size, size);
  float r = size * cornerFraction;
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
          // Clamping finds the nearest point of the inner square, so only the corners are round.
          // With size 100 and r = 22, sample (50, 3) is 19 from (50, 22) and inside, while (3, 3)
          // is about 27 from (22, 22) and outside. The corner fraction must not exceed 0.5, or the
          // clamp bounds cross.
          float cx = std::clamp(px, r, size - r), cy = std::clamp(py, r, size - r);
          float dx = px - cx, dy = py - cy;
          inside += dx * dx + dy * dy <= r * r;
        }
      auto* p = img.At(x, y);
      // A soft top highlight keeps the tiles from looking flat.
      float light = 1.f + 0.15f * (1.f - static_cast<float>(y) / size);
      // The cap matters before narrowing: red 0.96 in the top row gives 0.96 * 255 * 1.15, about
      // 281.
      p[0] = static_cast<std::uint8_t>(std::min(255.f, color.r * 255 * light));
      p[1] = static_cast<std::uint8_t>(std::min(255.f, color.g * 255 * light));
      p[2] = static_cast<std::uint8_t>(std::min(255.f, color.b * 255 * light));
      p[3] = static_cast<std::uint8_t>(255 * inside / (kSamples * kSamples));
    }
  return img;
}

void Register(Engine& engine, std::shared_ptr<IRandom> random) {
  engine.RegisterScene(kSceneName, [random](Engine& e, Scene&) {
    e.MainCamera().orthoSize = 9.6f;
    e.MainCamera().background = {0.10f, 0.12f, 0.18f, 1};

    Node* tiles = e.CreateNode("Tiles");
    for (int i = 0; i < 5; ++i) {
      Node* tile = e.CreateNode("Tile" + std::to_string(i), tiles);
      tile->SetLocalPosition({-4.f + 2.f * i, 0, 0});
      auto* sr = tile->AddComponent<SpriteRenderer>();
      sr->sprite = MakeSprite(RoundedSquare(100, kTileColors[i]), 100);
    }
    Node* middle = tiles->Child(2);
    Tweening::Scale(middle, 1.3f, 0.6f)
        ->SetEase(Tweening::Ease::InOutSine)
        .SetLoops(-1, Tweening::LoopType::Yoyo);

    Node* canvas = e.CreateCanvas("Canvas");
    Node* title = e.CreateNode("Title", canvas);
    auto& tr = title->Rect();
    tr.anchorMin = tr.anchorMax = {0.5f, 1};
    tr.pivot = {0.5f, 1};
    tr.anchoredPosition = {0, -200};
    tr.sizeDelta = {1000, 200};
    auto* label = title->AddComponent<Text>();
    label->fontSize = 96;
    label->SetText("<b>Tessel</b> <color=#FFC830>demo</color>");
    label->outlineWidth = 4;

    Node* buttonNode = e.CreateNode("PlayButton", canvas);
    auto& br = buttonNode->Rect();
    br.anchorMin = br.anchorMax = {0.5f, 0};
    br.pivot = {0.5f, 0};
    br.anchoredPosition = {0, 200};
    br.sizeDelta = {500, 160};
    auto* image = buttonNode->AddComponent<Image>();
    image->color = kButtonColor;
    auto* button = buttonNode->AddComponent<Button>();
    Node* caption = e.CreateNode("Caption", buttonNode);
    auto& cr = caption->Rect();
    cr.anchorMin = {0, 0};
    cr.anchorMax = {1, 1};
    cr.sizeDelta = {0, 0};
    auto* captionText = caption->AddComponent<Text>();
    captionText->fontSize = 64;
    captionText->SetText("Tap me");
    captionText->shadowOffset = {3, -3};

    button->onPointerDown.AddListener([buttonNode] { Tweening::Scale(buttonNode, 0.9f, 0.1f); });
    button->onPointerUp.AddListener([buttonNode] { Tweening::Scale(buttonNode, 1.f, 0.1f); });
    button->onClick.AddListener([&e, image, captionText, middle, random] {
      image->color = kButtonPressedColor;
      captionText->SetText("<b>Tapped!</b>");
      Node* burst = e.CreateNode("Burst");
      burst->SetPosition(middle->Position());
      ParticleBurst::Settings s;
      s.color = kTileColors[2];
      burst->AddComponent<ParticleBurst>(s, random);
    });
  });
}

}  // namespace Platform::Engine::Demo
