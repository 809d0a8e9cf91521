#pragma once

#include <string>
#include <utility>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/math/Vector.h"
#include "ui/UIController.h"

namespace Tessel {

// Node and image helpers for laying interface out on the 1080 × 1920 reference canvas.
class UiLayout {
 public:
  UiLayout(Platform::Engine::Scene& scene, const HudArt& art) : _scene(scene), _art(art) {}

  // A node under `parent` with anchors, pivot, position and size in canvas units.
  Platform::Engine::Node* Rect(const std::string& name, Platform::Engine::Node* parent,
                               Platform::Vector2 anchorMin, Platform::Vector2 anchorMax,
                               Platform::Vector2 pivot, Platform::Vector2 pos, Platform::Vector2 size) {
    Platform::Engine::Node* n = _scene.CreateNode(name, parent);
    auto& r = n->Rect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return n;
  }
  // Centred on an anchor point.
  Platform::Engine::Node* At(const std::string& name, Platform::Engine::Node* parent,
                             Platform::Vector2 anchor, Platform::Vector2 pos, Platform::Vector2 size) {
    return Rect(name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
  }
  Platform::Engine::Node* Fill(const std::string& name, Platform::Engine::Node* parent) {
    return Rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  }
  Platform::Engine::Image* Image(Platform::Engine::Node* n, Platform::Engine::SpritePtr sprite,
                                 Platform::Color color = Platform::Color::White(), bool raycast = false) {
    auto* img = n->AddComponent<Platform::Engine::Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    img->raycastTarget = raycast;
    return img;
  }

  Platform::Engine::Scene& _scene;
  const HudArt& _art;
};

}  // namespace Tessel
