#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Routine.h"
#include "menus/SpinItemUI.h"
#include "platform/engine/Components.h"
#include "platform/random/Random.h"

namespace Tessel {

// The prize wheel. Each spin costs one rewarded advertisement; the prize is drawn among the
// segments, credited and saved at once, then the wheel turns four or five times, stops on it and
// its icon flies to its counter.
class SpinPopupUI final : public Platform::Engine::Component {
 public:
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kCheckSeconds = 1;
  static constexpr float kTurnSeconds = 4;
  static constexpr float kStopSeconds = 0.5f;
  static constexpr float kFlightSeconds = 1;
  static constexpr float kSwingSeconds = 0.5f;
  static constexpr int kMinTurns = 4;
  static constexpr int kMaxTurns = 5;

  // Makes a new segment view under `parent`, centred on it, pointing up; used while the popup is made.
  using SegmentTemplate = std::function<SpinItemUI*(Platform::Engine::Node* parent)>;

  struct Parts {
    // The popup's own, on the popup's node: faded in and out.
    Platform::Engine::CanvasGroup* canvasGroup = nullptr;
    // Turns; the segment views are its children. Its parent holds the wheel still.
    Platform::Engine::Node* tfSpin = nullptr;
    Platform::Engine::Node* tfCoinIcon = nullptr;
    Platform::Engine::Node* tfPowerUpIcon = nullptr;
    Platform::Engine::Button* buttonSpin = nullptr;
    Platform::Engine::Button* buttonClose = nullptr;
    std::vector<Platform::Engine::Text*> textPowerups;
    SegmentTemplate segmentTemplate;
    std::vector<SpinItem> items;
  };

  // Lays the segments onto the wheel and wires the buttons; `random` draws each spin's prize and turns.
  SpinPopupUI(Parts parts, std::shared_ptr<Platform::IRandom> random);

  void Show(std::function<void()> onClosed);
  void Close();
  void OnSpinPressed();

  // Shown and not closing.
  bool IsOpen() const { return _open; }
  // From the draw until the prize has reached its counter.
  bool IsSpinning() const { return _spinning; }
  float StepAngle() const { return _stepAngle; }
  const std::vector<SpinItemUI*>& ItemUIs() const { return _itemUIs; }
  const Parts& GetParts() const { return _p; }

  // Degrees to turn a wheel at rotation `rotation` by so that it stops with segment k where segment 0
  // started, after `turns` full turns clockwise.
  static float TurnAngle(int k, float stepAngle, int turns, float rotation);

 private:
  // Draws the prize and credits it; the wheel turns to it (Turn) when the ad has closed.
  void Spin();
  // Ticks as each segment's edge passes the pointer, after the tweens of the frame moved the wheel.
  void LateUpdate(float dt) override;
  int SegmentAtPointer() const;
  void Turn(int k, int turns);
  GameCore::Routine CheckSpinButton();
  void StartButtonCheck();
  void StopButtonCheck();
  void UpdatePowerupItem();
  void OnPrizeArrived(SpinReward reward);

  Parts _p;
  std::shared_ptr<Platform::IRandom> _random;
  std::vector<SpinItemUI*> _itemUIs;
  // Never shown: where the prize's icon starts its flight, the icon of an unturned segment 0.
  SpinItemUI* _template = nullptr;
  std::function<void()> _onClosed;
  float _stepAngle = 0;
  bool _open = false;
  bool _spinning = false;
  int _tickSegment = 0;
  GameCore::RoutineRunner _routines;
  GameCore::RoutineHandle _buttonCheck;
  // Tells a late advertisement callback that the popup is gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Tessel
