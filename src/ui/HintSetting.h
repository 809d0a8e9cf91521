#pragma once

namespace Tessel::HintSetting {

// The player's "Hint" switch, kept in the preference store so that the player record keeps its keys.
// On for a new player.
inline constexpr const char* kPreferenceKey = "Hint";

bool Enabled();
void SetEnabled(bool enabled);

}  // namespace Tessel::HintSetting
