#pragma once

#include <string>

namespace Platform::Audio {
struct AudioList;
}

namespace Tessel {

// The game's sounds and music as the scenes and the settings reach them, through the locator; the
// start-up's sound service implements it.
class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;

  virtual bool EnableSound() const = 0;
  virtual void SetEnableSound(bool enabled) = 0;
  virtual bool EnableMusic() const = 0;
  virtual void SetEnableMusic(bool enabled) = 0;
  virtual float MusicVolume() const = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual void Initialize(const Platform::Audio::AudioList& list) = 0;
  virtual void PlayEffect(const std::string& name) = 0;
  virtual void PlayMusic(const std::string& name) = 0;
};

}  // namespace Tessel
