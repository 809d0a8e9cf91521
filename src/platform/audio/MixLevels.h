#pragma once

// How loud each channel plays so that the mix never passes full scale. Peaks are summed as if every
// sound peaked at the same moment, so no timing of effects can clip.
namespace Platform::Audio {

// The whole mix at half scale: any music under any one effect fits, whatever their own levels.
inline constexpr float kMasterGain = 0.5f;
// A little under full scale, for the rounding of channel volumes.
inline constexpr float kMixCeiling = 0.98f;

// The gain of the music channel for the player's music volume (0..1).
float MusicGain(float musicVolume);
// The gain of every effect now sounding, given the music's level (its clip's peak times the music
// volume; 0 without music) and the sum of the sounding effects' peaks: the master gain while they
// fit, less when many play at once.
float EffectGain(float musicLevel, float effectPeaks);

}  // namespace Platform::Audio
