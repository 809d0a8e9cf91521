#include "ui/HintSetting.h"

#include "platform/prefs/PreferenceStore.h"

namespace Tessel::HintSetting {

bool Enabled() { return Platform::Preferences::Get().GetInt(kPreferenceKey, 1) != 0; }

void SetEnabled(bool enabled) { Platform::Preferences::Get().SetInt(kPreferenceKey, enabled ? 1 : 0); }

}  // namespace Tessel::HintSetting
