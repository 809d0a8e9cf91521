#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioList.h"
#include "platform/audio/AudioPlayer.h"

namespace ServicesTest {

using Platform::Audio::ClipRef;

// A clip named "<id>#<n>", so that a played clip tells its entry and its place in it.
inline ClipRef Clip(const std::string& id, int n, int samples = 8) {
  auto clip = std::make_shared<Platform::Audio::AudioClip>();
  clip->name = id + "#" + std::to_string(n);
  clip->samples.assign(static_cast<std::size_t>(samples), 0.1f);
  return clip;
}

inline std::string IdOf(const std::string& clipName) { return clipName.substr(0, clipName.find('#')); }

// The shipped list's ids and kinds, with tiny clips instead of the rendered sounds.
Platform::Audio::AudioList ShippedIds();

// Remembers what was played; music plays and pauses the way a mixer channel does.
class RecordingPlayer final : public Platform::Audio::IAudioPlayer {
 public:
  bool IsOpen() const override { return true; }
  void PlayOneShot(const ClipRef& clip) override {
    if (clip) effects.push_back(clip->name);
  }
  int PlayingEffects() const override { return static_cast<int>(effects.size()); }
  void SetMusic(const ClipRef& clip, bool loop) override {
    music = clip;
    looping = loop;
    playing = false;
  }
  ClipRef Music() const override { return music; }
  void PlayMusic() override {
    if (!music) return;
    playing = true;
    musicCalls.push_back("play " + music->name);
  }
  void PauseMusic() override {
    if (!playing) return;
    playing = false;
    musicCalls.push_back("pause " + music->name);
  }
  bool IsMusicPlaying() const override { return playing; }
  void SetMusicVolume(float v) override { volume = std::clamp(v, 0.f, 1.f); }
  float MusicVolume() const override { return volume; }

  // Ids of the effects played, in order.
  std::vector<std::string> EffectIds() const {
    std::vector<std::string> ids;
    for (const auto& name : effects) ids.push_back(IdOf(name));
    return ids;
  }

  std::vector<std::string> effects;
  std::vector<std::string> musicCalls;
  ClipRef music;
  bool looping = false;
  bool playing = false;
  float volume = 1;
};

}  // namespace ServicesTest
