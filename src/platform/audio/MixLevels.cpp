#include "platform/audio/MixLevels.h"

#include <algorithm>

namespace Platform::Audio {

float MusicGain(float musicVolume) { return kMasterGain * std::clamp(musicVolume, 0.f, 1.f); }

float EffectGain(float musicLevel, float effectPeaks) {
  if (effectPeaks <= 0) return kMasterGain;
  const float room = std::max(0.f, kMixCeiling - kMasterGain * std::clamp(musicLevel, 0.f, 1.f));
  return std::min(kMasterGain, room / effectPeaks);
}

}  // namespace Platform::Audio
