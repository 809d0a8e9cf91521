#include "services/AudioJob.h"

#include <chrono>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Locator.h"
#include "core/Routine.h"
#include "core/Runner.h"
#include "core/SignalBinding.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/log/Log.h"
#include "services/AudioSystem.h"
#include "ui/PresentationSignals.h"

namespace Tessel {

namespace {

// The signal is only a type tag: it lets Bind deduce which signal to listen for from the cue
// alone.
template <typename Signal>
struct SoundCue {
  const char* id;
};

constexpr std::tuple kSoundCues{
    SoundCue<ButtonPressedSignal>{"button_press"},
    SoundCue<StageClearSignal>{"stage_clear"},
    SoundCue<GameOverSignal>{"game_over"},
    SoundCue<DestroyTileSignal>{"destroy_tile"},
    SoundCue<ChangeColorSignal>{"change_color"},
    SoundCue<ShuffleSignal>{"shuffle"},
    SoundCue<RocketSignal>{"rocket"},
    SoundCue<BombSignal>{"bomb"},
    SoundCue<TileFallSignal>{"tile_fall"},
    SoundCue<SelectTileSignal>{"select_tile"},
    SoundCue<MakeComboSignal>{"combo"},
    SoundCue<UnlockItemSignal>{"unlock_item"},
    SoundCue<SpinSignal>{"spin"},
    SoundCue<SpinTickSignal>{"spin_tick"},
    SoundCue<GiftFallSignal>{"gift_fall"},
    SoundCue<GiftOpenSignal>{"gift_open"},
    SoundCue<ChestOpenSignal>{"chest_open"},
    SoundCue<CoinFlyingSignal>{"coin"},
    SoundCue<SpinCompletedSignal>{"spin_completed"},
    // A prize's chime: a new best is one.
    SoundCue<NewBestSignal>{"spin_completed"},
};

constexpr const char* kMusic = "music_bg";

// A batch listener, so that however many signals of the type a frame fires, the cue sounds once.
template <typename Signal>
GameCore::SignalBinding Bind(const std::shared_ptr<AudioSystem>& audio, SoundCue<Signal> cue) {
  return GameCore::SignalBinding(
      GameCore::BatchSignalHandler<Signal>(
          [audio, id = std::string(cue.id)](const std::vector<Signal>&, int) { audio->PlayEffect(id); },
          audio.get()),
      false);
}

// Checked once a frame: a frame never waits for the sounds.
GameCore::Routine JoinWhenRendered(std::shared_ptr<AudioSystem> audio, AudioListFuture list) {
  co_await GameCore::WaitUntil(
      [&list] { return list.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  std::shared_ptr<const Platform::Audio::AudioList> sounds;
  try {
    // The future is ready here, so get() does not block, but it rethrows an exception raised while
    // the list was made. Catching it leaves `sounds` null, and the routine ends with the game
    // running silent.
    sounds = list.get();
  } catch (const std::exception& e) {
    Platform::Log::Error("No sounds: {}", e.what());
  }
  if (!sounds) co_return;
  audio->Initialize(*sounds);
  audio->PlayMusic(kMusic);
}

}  // namespace

AudioJob::AudioJob(AudioListFuture audioList, std::shared_ptr<Platform::Audio::IAudioPlayer> player,
                   std::shared_ptr<Platform::IRandom> random)
    : _audioList(std::move(audioList)), _player(std::move(player)), _random(std::move(random)) {}

void AudioJob::Execute() {
  auto audio = std::make_shared<AudioSystem>(_player, _random);
  auto system = GameCore::Locator<IDataSystem>::Instance();
  if (const UserData* user = system ? system->Get<UserData>() : nullptr) {
    audio->SetEnableSound(user->enableSound);
    audio->SetEnableMusic(user->enableMusic);
  }
  GameCore::Locator<IAudioSystem>::Set(audio);
  std::apply([this, &audio](auto... cue) { (_cues.push_back(Bind(audio, cue)), ...); }, kSoundCues);
  if (_audioList.valid()) GameCore::Runner::StartRoutine(JoinWhenRendered(audio, _audioList));
}

}  // namespace Tessel
