#pragma once

#include <string>
#include <vector>

#include "menus/SpinItems.h"
#include "platform/engine/Components.h"

namespace Tessel {

// One segment of the wheel: what it pays and its icon.
struct SpinItem {
  SpinReward reward = SpinReward::Coin;
  int quantity = 0;
  Platform::Engine::SpritePtr sprite;
};

// The view of one segment: its icon and the labels that show its quantity.
class SpinItemUI final : public Platform::Engine::Component {
 public:
  SpinItemUI(Platform::Engine::Image* img, std::vector<Platform::Engine::Text*> texts)
      : _img(img), _texts(std::move(texts)) {}

  Platform::Engine::Image* image() const { return _img; }
  const std::vector<Platform::Engine::Text*>& Texts() const { return _texts; }

  void SetSprite(Platform::Engine::SpritePtr sprite);
  void SetText(const std::string& text);

 private:
  Platform::Engine::Image* _img;
  std::vector<Platform::Engine::Text*> _texts;
};

}  // namespace Tessel
