#pragma once

#include <future>
#include <memory>
#include <vector>

#include "core/Job.h"
#include "core/SignalBinding.h"

namespace Platform::Audio {
struct AudioList;
class IAudioPlayer;
}  // namespace Platform::Audio

namespace Platform {
class IRandom;
}

namespace Tessel {

using AudioListFuture = std::shared_future<std::shared_ptr<const Platform::Audio::AudioList>>;

// Creates the audio system over `player`, sets its flags from the player record, binds the sound
// cues and registers the IAudioSystem in the locator, all at once. The sounds may still be rendering:
// they join the audio system when they are ready, "music_bg" starts then, and cues before that are
// skipped. The cues stay bound while the job lives.
class AudioJob : public GameCore::Job {
 public:
  // `random` chooses among a sound's clips.
  AudioJob(AudioListFuture audioList, std::shared_ptr<Platform::Audio::IAudioPlayer> player,
           std::shared_ptr<Platform::IRandom> random);

 protected:
  void Execute() override;

 private:
  AudioListFuture _audioList;
  std::shared_ptr<Platform::Audio::IAudioPlayer> _player;
  std::shared_ptr<Platform::IRandom> _random;
  std::vector<GameCore::SignalBinding> _cues;
};

}  // namespace Tessel
