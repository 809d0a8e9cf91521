#pragma once

#include <memory>

#include "core/Job.h"
#include "platform/audio/AudioList.h"
#include "platform/audio/AudioPlayer.h"

namespace Tessel {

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
