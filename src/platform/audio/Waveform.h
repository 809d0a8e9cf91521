#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/math/PixelImage.h"

namespace Platform::Audio {

// A review picture: the waveform (min/max per column) above a rough spectrogram.
PixelImage WaveformImage(const AudioClip& clip, int width = 800, int height = 300);

}  // namespace Platform::Audio
