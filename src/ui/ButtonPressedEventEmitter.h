#pragma once

#include <string>

#include "platform/engine/Components.h"

namespace Tessel {

// Fires ButtonPressedSignal with its name when the node's button is clicked (the sound cues hear it).
class ButtonPressedEventEmitter : public Platform::Engine::Component {
 public:
  explicit ButtonPressedEventEmitter(std::string buttonName) : _buttonName(std::move(buttonName)) {}

  void Start() override;
  void OnDestroy() override;

  const std::string& ButtonName() const { return _buttonName; }

 private:
  std::string _buttonName;
  int _clickId = 0;
};

}  // namespace Tessel
