/*
 * Holds the texts and pictures that explain the powerups, and the strip that shows one of them at
 * a time.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "rules/PowerupType.h"

namespace Tessel {

// One entry of the list handed to the strip; Show picks it by type, and with two entries of one
// type the first wins.
struct PowerupDescription {
  PowerupType type = PowerupType::None;
  Platform::Engine::SpritePtr spr;
  std::string text;
};

// The strip that slides down from the top edge to explain the armed powerup.
class PowerupDescriptionUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.25f;

  PowerupDescriptionUI(Platform::Engine::Node* rt, Platform::Engine::Image* imgPowerup,
                       Platform::Engine::Text* text, std::vector<PowerupDescription> descriptions)
      : _rt(rt), _imgPowerup(imgPowerup), _text(text), _descriptions(std::move(descriptions)) {}

  void Show(PowerupType type);
  void Hide();

  Platform::Engine::Node* Rect() const { return _rt; }

 private:
  // May be null: Show then still fills picture and text but nothing slides.
  Platform::Engine::Node* _rt;
  Platform::Engine::Image* _imgPowerup;
  Platform::Engine::Text* _text;
  std::vector<PowerupDescription> _descriptions;
};

}  // namespace Tessel
