#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioList.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/random/Random.h"
#include "ui/IAudioSystem.h"

namespace Tessel {

// Sound effects and the background music over one audio player: effects start as one-shots, so
// they overlap, while the music loops on a channel of its own. Lives for the whole process, held
// by the locator, so it survives every scene change. Stores nothing: the player record keeps the
// two switches.
class AudioSystem final : public IAudioSystem {
 public:
  // `random` chooses among a sound's clips, and is drawn only for a sound that plays. Throws
  // std::invalid_argument "Audio player can not be null" or "Audio random can not be null".
  AudioSystem(std::shared_ptr<Platform::Audio::IAudioPlayer> player,
              std::shared_ptr<Platform::IRandom> random);

  bool EnableSound() const override { return _enableSound; }
  // Effects already sounding play on.
  void SetEnableSound(bool enabled) override { _enableSound = enabled; }
  bool EnableMusic() const override { return _enableMusic; }
  // Pauses or resumes the music at once.
  void SetEnableMusic(bool enabled) override;
  float MusicVolume() const override;
  void SetMusicVolume(float volume) override;
  void Initialize(const Platform::Audio::AudioList& list) override;
  // Nothing while sound is off or before Initialize (the sounds are still rendering); an unknown id
  // logs "Can not found audio <name>".
  void PlayEffect(const std::string& name) override;
  // Puts the clip on the music player, looping; it starts only while music is on.
  void PlayMusic(const std::string& name) override;

 private:
  Platform::Audio::ClipRef Find(const std::string& name) const;

  Platform::Audio::AudioList _audioList;
  bool _initialized = false;
  // Serves as both the effect source and the music source.
  std::shared_ptr<Platform::Audio::IAudioPlayer> _player;
  std::shared_ptr<Platform::IRandom> _random;
  // A new player's settings until the player record's are set.
  bool _enableSound = true;
  bool _enableMusic = true;
};

}  // namespace Tessel
