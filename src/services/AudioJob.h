#pragma once

#include <memory>

#include "core/Job.h"

namespace Platform::Audio {
struct AudioList;
class IAudioPlayer;
}  // namespace Platform::Audio

namespace Tessel {

// Creates the audio system over `player`, sets its flags from the player record, starts
// "music_bg", binds the sound cues and registers the IAudioSystem in the locator.
class AudioJob : public GameCore::Job {
 public:
  AudioJob(std::shared_ptr<const Platform::Audio::AudioList> audioList,
           std::shared_ptr<Platform::Audio::IAudioPlayer> player);

 protected:
  void Execute() override;

 private:
  std::shared_ptr<const Platform::Audio::AudioList> _audioList;
  std::shared_ptr<Platform::Audio::IAudioPlayer> _player;
};

}  // namespace Tessel
