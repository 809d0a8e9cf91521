#pragma once

namespace Tessel::QuickPlay {

// The player's "Quick play" switch, kept in the preference store: shorter bursts and stage-end
// waits. Off for a new player.
inline constexpr const char* kPreferenceKey = "Quick_Play";

bool Enabled();
void SetEnabled(bool enabled);

// Under quick play a group's bursts take at most this long together.
inline constexpr float kMaxBurstSeconds = 0.6f;
// How much faster the stage-clear badge, the bonus count and the intro's falling rows play.
inline constexpr float kSpeedUp = 2.f;

// The pause between two bursts of a group of `tiles`: `normal`, or shorter under quick play.
float BurstStep(int tiles, float normal);
// Multiplies the durations of the waits quick play halves: 1, or 1 / kSpeedUp.
float WaitScale();

}  // namespace Tessel::QuickPlay
