#pragma once

#include <functional>
#include <utility>

#include "core/JobRoutine.h"
#include "platform/engine/Components.h"

namespace Tessel {

// Bookkeeping for a new application version, the tracking prompt where the platform has one, and
// the consent screen until the player has accepted it once.
class GDPRJob : public GameCore::RoutineJob {
 public:
  // Preference-store key: 1 once the player has accepted.
  static constexpr const char* kConsentKey = "GDPR_Consent";
  static constexpr float kFadeSeconds = 0.5f;

  // `waiting` is called once the screen is up and PLAY answers.
  GDPRJob(Platform::Engine::CanvasGroup* groupGraphics, Platform::Engine::Button* playButton,
          std::function<void()> waiting = {})
      : _groupGraphics(groupGraphics), _playButton(playButton), _waiting(std::move(waiting)) {}

  // A new version restarts the rating timer (and, when the rating settings say so, the answer).
  static void NoteVersion();

 protected:
  GameCore::Routine ExecuteRoutine() override;

 private:
  Platform::Engine::CanvasGroup* _groupGraphics;
  Platform::Engine::Button* _playButton;
  std::function<void()> _waiting;
  bool _consent = false;
};

}  // namespace Tessel
