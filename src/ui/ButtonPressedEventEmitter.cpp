#include "ui/ButtonPressedEventEmitter.h"

#include "core/SignalHub.h"
#include "ui/PresentationSignals.h"

namespace Tessel {

void ButtonPressedEventEmitter::Start() {
  auto* button = GetNode()->GetComponent<Platform::Engine::Button>();
  if (!button || _clickId) return;
  // The listener holds a copy of the name, so it needs nothing from this component.
  _clickId = button->onClick.AddListener(
      [name = _buttonName] { GameCore::SignalHub::Fire(ButtonPressedSignal(name)); });
}

void ButtonPressedEventEmitter::OnDestroy() {
  if (!_clickId) return;
  if (auto* button = GetNode()->GetComponent<Platform::Engine::Button>())
    button->onClick.RemoveListener(_clickId);
  _clickId = 0;
}

}  // namespace Tessel
