#pragma once

// Audio playback: effects as one-shots on free channels (so they overlap) and one looping music
// track with volume, pause and resume.

#include <memory>

#include "platform/audio/AudioClip.h"

namespace Platform::Audio {

class IAudioPlayer {
 public:
  virtual ~IAudioPlayer() = default;

  // Any thread, once: loads what playback needs and opens the device, which takes a while. Until it
  // has finished, and for good when there is no audio at all (logged), IsOpen() is false and every
  // other call is a no-op but for the state it keeps (the music clip, its volume).
  virtual void Open() {}
  virtual bool IsOpen() const = 0;

  // Any thread, once open: readies the clip for playing, so that its first play does not convert it.
  virtual void Prepare(const ClipRef&) {}
  virtual void PlayOneShot(const ClipRef& clip) = 0;
  // Number of effects still sounding.
  virtual int PlayingEffects() const = 0;

  // Puts a clip on the music player, stopped; it plays from its start on the next PlayMusic.
  virtual void SetMusic(const ClipRef& clip, bool loop) = 0;
  virtual ClipRef Music() const = 0;
  // Starts the music, or resumes it where it was paused.
  virtual void PlayMusic() = 0;
  virtual void PauseMusic() = 0;
  virtual bool IsMusicPlaying() const = 0;
  virtual void SetMusicVolume(float volume) = 0;  // 0..1
  virtual float MusicVolume() const = 0;
};

// SDL2_mixer, not open yet. Headless runs ask for SDL's dummy driver (as does SDL_AUDIODRIVER=dummy);
// a machine without a usable device falls back to it too, so playback state still works, silently.
std::unique_ptr<IAudioPlayer> CreateMixerAudioPlayer(bool headless = false);

}  // namespace Platform::Audio
