#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/MixLevels.h"
#include "platform/audio/Wav.h"
#include "platform/log/Log.h"

namespace Platform::Audio {

namespace {

constexpr int kMusicChannel = 0;
constexpr int kChannels = 24;
// Every sound is mono: a mono device keeps each converted clip at half the size of a stereo one (a
// device that wants stereo gets it, and the clips follow).
constexpr int kDeviceChannels = 1;

// What the mixer plays, for a run with --log-level debug; formatted only when it is shown.
template <typename... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args) {
  if (Log::Level() <= LogLevel::Debug)
    Log::Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}

// SDL keeps data per thread (its error text) and frees it by itself only on threads it started: a
// thread of ours that calls into SDL frees it when it ends.
void FreeSdlThreadDataAtExit() {
  struct Freer {
    ~Freer() { SDL_TLSCleanup(); }
  };
  thread_local Freer freer;
  (void)freer;
}

class MixerAudioPlayer final : public IAudioPlayer {
 public:
  explicit MixerAudioPlayer(bool headless) {
    // Here, on the creating thread: the environment is not for a worker to change while others read it.
    if (headless) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  ~MixerAudioPlayer() override {
    if (!Opened()) return;
    Mix_HaltChannel(-1);
    for (auto& [clip, entry] : _chunks) Mix_FreeChunk(entry.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool IsOpen() const override { return Opened(); }

  void Open() override {
    FreeSdlThreadDataAtExit();
    std::call_once(_opening, [this] {
      if (OpenDevice()) _open.store(true, std::memory_order_release);
    });
  }

  void Prepare(const ClipRef& clip) override {
    if (Opened() && clip) EntryOf(clip);
  }

  void PlayOneShot(const ClipRef& clip) override {
    if (!Opened() || !clip) return;
    const Entry* entry = EntryOf(clip);
    if (!entry) return;
    int channel = -1;
    float peaks = entry->peak;
    for (int ch = 0; ch < kChannels; ++ch) {
      if (ch == kMusicChannel) continue;
      if (Mix_Playing(ch)) {
        peaks += _effectPeaks[ch];
      } else if (channel < 0) {
        channel = ch;
      }
    }
    if (channel < 0) {
      Log::Warning("No free channel for {}", clip->name);
      return;
    }
    // Quieter first, then the new one at the same level, so that no moment sums past full scale.
    const int volume = VolumeOf(EffectGain(MusicLevel(), peaks));
    for (int ch = 0; ch < kChannels; ++ch)
      if (ch != kMusicChannel && ch != channel && Mix_Playing(ch)) Mix_Volume(ch, volume);
    _effectPeaks[channel] = entry->peak;
    Mix_Volume(channel, volume);
    if (Mix_PlayChannel(channel, entry->chunk, 0) == channel)
      Debug("Audio: effect {} on channel {}", clip->name, channel);
  }

  int PlayingEffects() const override {
    if (!Opened()) return 0;
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch)
      if (ch != kMusicChannel && Mix_Playing(ch)) ++n;
    return n;
  }

  void SetMusic(const ClipRef& clip, bool loop) override {
    _music = clip;
    _musicPeak = clip ? Measure(*clip).peak : 0;
    _loop = loop;
    if (Opened()) Mix_HaltChannel(kMusicChannel);
    _paused = false;
  }

  ClipRef Music() const override { return _music; }

  void PlayMusic() override {
    if (!Opened() || !_music) return;
    if (_paused && Mix_Playing(kMusicChannel)) {
      Mix_Resume(kMusicChannel);
      Debug("Audio: music {} resumed", _music->name);
    } else if (!Mix_Playing(kMusicChannel)) {
      if (const Entry* entry = EntryOf(_music)) {
        if (Mix_PlayChannel(kMusicChannel, entry->chunk, _loop ? -1 : 0) == kMusicChannel)
          Debug("Audio: music {} started on channel {}", _music->name, kMusicChannel);
      }
    }
    _paused = false;
    ApplyVolume();
  }

  void PauseMusic() override {
    if (!Opened() || !Mix_Playing(kMusicChannel)) return;
    Mix_Pause(kMusicChannel);
    // The mixer marks a pause with SDL's clock, which reads 0 in its first millisecond: such a pause
    // would not hold.
    while (!Mix_Paused(kMusicChannel) && Mix_Playing(kMusicChannel)) {
      SDL_Delay(1);
      Mix_Pause(kMusicChannel);
    }
    _paused = true;
    Debug("Audio: music {} paused", _music->name);
  }

  bool IsMusicPlaying() const override {
    return Opened() && Mix_Playing(kMusicChannel) && !Mix_Paused(kMusicChannel);
  }

  void SetMusicVolume(float volume) override {
    _volume = std::clamp(volume, 0.f, 1.f);
    ApplyVolume();
  }

  float MusicVolume() const override { return _volume; }

 private:
  // SDL's audio subsystem and the device; SDL's dummy driver when no device opens, so that playback
  // state still works, silently. False (logged) when even that fails.
  static bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning("No audio: {}", SDL_GetError());
      return false;
    }
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, kDeviceChannels, 1024) != 0) {
      Log::Warning("No audio device ({}); sounds are muted", SDL_GetError());
      // In place of the driver that started, under the subsystem count taken above.
      if (SDL_AudioInit("dummy") != 0 ||
          Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, kDeviceChannels, 1024) != 0) {
        Log::Warning("No audio: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
      }
    }
    Debug("Audio: driver {}", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "(none)");
    Mix_AllocateChannels(kChannels);
    // Music keeps a channel of its own, so effects never cut it off.
    Mix_ReserveChannels(1);
    return true;
  }

  // Set once the device is open, so that no call touches the mixer before its opening is done.
  bool Opened() const { return _open.load(std::memory_order_acquire); }

  struct Entry {
    ClipRef clip;  // keeps the key alive
    Mix_Chunk* chunk;
    float peak;  // of the clip, for the mix's levels
  };

  // Rounded down, so that a level never passes its gain.
  static int VolumeOf(float gain) { return static_cast<int>(std::floor(gain * MIX_MAX_VOLUME)); }

  // Set, the music counts whether it plays or not: it may start under the effects.
  float MusicLevel() const { return _music ? _musicPeak * _volume : 0; }

  void ApplyVolume() {
    if (Opened()) Mix_Volume(kMusicChannel, VolumeOf(MusicGain(_volume)));
  }

  const Entry* EntryOf(const ClipRef& clip) {
    {
      std::lock_guard lock(_chunksMutex);
      auto it = _chunks.find(clip.get());
      if (it != _chunks.end()) return &it->second;
    }
    // Through WAV, so that SDL converts to whatever format the device opened with. Outside the lock:
    // the music takes a while, and the main thread may want another clip meanwhile.
    std::string wav = EncodeWav(*clip);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) {
      Log::Warning("Can not load clip {}: {}", clip->name, SDL_GetError());
      return nullptr;
    }
    const float peak = Measure(*clip).peak;
    std::lock_guard lock(_chunksMutex);
    auto [it, added] = _chunks.emplace(clip.get(), Entry{clip, chunk, peak});
    if (!added) Mix_FreeChunk(chunk);  // converted twice at once: the first one stays
    return &it->second;
  }

  std::once_flag _opening;
  std::atomic<bool> _open{false};
  ClipRef _music;
  float _musicPeak = 0;
  // The peak of the effect last started on each channel.
  std::array<float, kChannels> _effectPeaks{};
  bool _loop = true;
  bool _paused = false;
  float _volume = 1;
  // Guards _chunks alone. The music fields have no lock and belong to one thread.
  std::mutex _chunksMutex;
  std::map<const AudioClip*, Entry> _chunks;
};

}  // namespace

std::unique_ptr<IAudioPlayer> CreateMixerAudioPlayer(bool headless) {
  return std::make_unique<MixerAudioPlayer>(headless);
}

}  // namespace Platform::Audio
