#include "services/AudioJob.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "rules/GameSignals.h"
#include "services/AudioSystem.h"

namespace Tessel {

namespace {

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
    SoundCue<GiftFallSignal>{"gift_fall"},
    SoundCue<GiftOpenSignal>{"gift_open"},
    SoundCue<ChestOpenSignal>{"chest_open"},
    SoundCue<CoinFlyingSignal>{"coin"},
    SoundCue<SpinCompletedSignal>{"spin_completed"},
};

constexpr const char* kMusic = "music_bg";

// A batch listener, so that however many signals of the type a frame fires, the cue sounds once.
template <typename Signal>
void Bind(const std::shared_ptr<AudioSystem>& audio, SoundCue<Signal> cue) {
  GameCore::SignalHub::Bind(
      GameCore::BatchSignalHandler<Signal>(
          [audio, id = std::string(cue.id)](const std::vector<Signal>&, int) { audio->PlayEffect(id); },
          audio.get()),
      false);
}

}  // namespace

AudioJob::AudioJob(std::shared_ptr<const Platform::Audio::AudioList> audioList,
                   std::shared_ptr<Platform::Audio::IAudioPlayer> player)
    : _audioList(std::move(audioList)), _player(std::move(player)) {}

void AudioJob::Execute() {
  auto audio = std::make_shared<AudioSystem>(_player);
  if (_audioList) audio->Initialize(*_audioList);
  auto system = GameCore::Locator<IDataSystem>::Instance();
  if (const UserData* user = system ? system->Get<UserData>() : nullptr) {
    audio->SetEnableSound(user->enableSound);
    audio->SetEnableMusic(user->enableMusic);
  }
  audio->PlayMusic(kMusic);
  GameCore::Locator<IAudioSystem>::Set(audio);
  std::apply([&audio](auto... cue) { (Bind(audio, cue), ...); }, kSoundCues);
}

}  // namespace Tessel
