#include "services/AudioSystem.h"

#include <stdexcept>
#include <utility>

#include "platform/log/Log.h"

namespace Tessel {

AudioSystem::AudioSystem(std::shared_ptr<Platform::Audio::IAudioPlayer> player,
                         std::shared_ptr<Platform::IRandom> random)
    : _player(std::move(player)), _random(std::move(random)) {
  if (!_player) throw std::invalid_argument("Audio player can not be null");
  if (!_random) throw std::invalid_argument("Audio random can not be null");
}

void AudioSystem::SetEnableMusic(bool enabled) {
  _enableMusic = enabled;
  const bool playing = _player->IsMusicPlaying();
  if (enabled && !playing) {
    _player->PlayMusic();
  } else if (!enabled && playing) {
    _player->PauseMusic();
  }
}

float AudioSystem::MusicVolume() const { return _player->MusicVolume(); }

void AudioSystem::SetMusicVolume(float volume) { _player->SetMusicVolume(volume); }

void AudioSystem::Initialize(const Platform::Audio::AudioList& list) {
  _audioList = list;
  _initialized = true;
}

void AudioSystem::PlayEffect(const std::string& name) {
  // Testing _initialized before the lookup keeps early cues from logging a warning each.
  if (!_enableSound || !_initialized) return;
  if (auto clip = Find(name)) _player->PlayOneShot(clip);
}

void AudioSystem::PlayMusic(const std::string& name) {
  auto clip = Find(name);
  if (!clip) return;
  // The clip is set even when music is off, so a later SetEnableMusic(true) finds it in the
  // player.
  _player->SetMusic(clip, true);
  if (_enableMusic) _player->PlayMusic();
}

Platform::Audio::ClipRef AudioSystem::Find(const std::string& name) const {
  auto clip = _audioList.GetAudioClip(name, *_random);
  if (!clip) Platform::Log::Warning("Can not found audio " + name);
  return clip;
}

}  // namespace Tessel
