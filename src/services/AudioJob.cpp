#include "services/AudioJob.h"

#include <utility>

namespace Tessel {

// Placeholder until the audio system lands: it keeps what the start-up hands it.
AudioJob::AudioJob(std::shared_ptr<const Platform::Audio::AudioList> audioList,
                   std::shared_ptr<Platform::Audio::IAudioPlayer> player)
    : _audioList(std::move(audioList)), _player(std::move(player)) {}

void AudioJob::Execute() {}

}  // namespace Tessel
