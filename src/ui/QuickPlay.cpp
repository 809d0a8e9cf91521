#include "ui/QuickPlay.h"

#include <algorithm>

#include "platform/prefs/PreferenceStore.h"

namespace Tessel::QuickPlay {

bool Enabled() { return Platform::Preferences::Get().GetInt(kPreferenceKey, 0) != 0; }

void SetEnabled(bool enabled) { Platform::Preferences::Get().SetInt(kPreferenceKey, enabled ? 1 : 0); }

float BurstStep(int tiles, float normal) {
  if (!Enabled() || tiles <= 0) return normal;
  return std::min(normal, kMaxBurstSeconds / static_cast<float>(tiles));
}

float WaitScale() { return Enabled() ? 1.f / kSpeedUp : 1.f; }

}  // namespace Tessel::QuickPlay
