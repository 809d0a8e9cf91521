#pragma once

#include <future>
#include <memory>

#include "core/Job.h"

namespace Platform::Audio {
struct AudioList;
class IAudioPlayer;
}  // namespace Platform::Audio

namespace Tessel {

using AudioListFuture = std::shared_future<std::shared_ptr<const Platform::Audio::AudioList>>;

// Creates the audio system over `player`, sets its flags from the player record, binds the sound
// cues and registers the IAudioSystem in the locator, all at once. The sounds may still be rendering:
// they join the audio system when they are ready, "music_bg" starts then, and cues before that are
// skipped.
class AudioJob : public GameCore::Job {
 public:
  AudioJob(AudioListFuture audioList, std::shared_ptr<Platform::Audio::IAudioPlayer> player);

 protected:
  void Execute() override;

 private:
  AudioListFuture _audioList;
  std::shared_ptr<Platform::Audio::IAudioPlayer> _player;
};

}  // namespace Tessel
