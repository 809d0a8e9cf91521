#pragma once

#include <optional>
#include <vector>

#include "platform/engine/Components.h"
#include "rules/PowerupType.h"

namespace Tessel {

struct TutorialTipData {
  PowerupType type = PowerupType::None;
  // The node holding that powerup's tip.
  Platform::Engine::Node* infoGroup = nullptr;
};

// The tip shown while a powerup's tutorial points at its button. It catches no touches, so the
// button stays pressable.
class TutorialTipPopupUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.5f;

  TutorialTipPopupUI(std::vector<TutorialTipData> datas, Platform::Engine::Node* transformPanel)
      : _datas(std::move(datas)), _transformPanel(transformPanel) {}

  // With `clearAbove` (a world y), the tip is raised where needed so that its lower edge stays
  // above it and the tiles it talks about stay in view.
  void Show(PowerupType type, std::optional<float> clearAbove = std::nullopt);
  void Hide();

  const std::vector<TutorialTipData>& Datas() const { return _datas; }

 private:
  Platform::Engine::Node* Panel() const { return _transformPanel ? _transformPanel : GetNode(); }

  std::vector<TutorialTipData> _datas;
  Platform::Engine::Node* _transformPanel;
  std::optional<Platform::Vector2> _laidOut;
};

}  // namespace Tessel
