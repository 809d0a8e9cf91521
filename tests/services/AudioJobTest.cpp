#include "services/AudioJob.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "core/Frame.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "core/SignalHub.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/random/Random.h"
#include "rules/GameSignals.h"
#include "scene/MainGameController.h"
#include "support/LogCapture.h"
#include "support/Records.h"
#include "support/TempDir.h"
#include "ui/IAudioSystem.h"
#include "ui/PresentationSignals.h"

namespace ServicesTest {
namespace {

using namespace Tessel;
using GameCore::Frame;
using GameCore::Locator;
using GameCore::SignalHub;
using Platform::LogLevel;
using Platform::Audio::AudioList;

// The promise is fulfilled before the future is handed out, so a job given this finds its sounds
// ready at once. The shared future keeps the result after the local promise is gone.
AudioListFuture Ready(std::shared_ptr<const AudioList> list) {
  std::promise<std::shared_ptr<const AudioList>> made;
  made.set_value(std::move(list));
  return made.get_future().share();
}

// S must be default constructible. The default count does not apply through the plain function
// pointers of the cue table, so calls made there pass it explicitly.
template <typename S>
void Fire(int times = 1) {
  for (int i = 0; i < times; ++i) SignalHub::Fire(S{});
}

class AudioJobTest : public ::testing::Test {
 protected:
  void SetUp() override { GameCore::Runner::InitRunner(); }
  void TearDown() override {
    Locator<IAudioSystem>::Set(nullptr);
    Locator<IDataSystem>::Set(nullptr);
  }

  UserData& Player() {
    system = TestSupport::LoadedRecords(dir.Path());
    Locator<IDataSystem>::Set(system);
    return *system->Get<UserData>();
  }

  // The job is kept: its cues stay bound while it lives.
  void Start(std::shared_ptr<Platform::Audio::IAudioPlayer> with = nullptr) {
    started = std::make_unique<AudioJob>(Ready(list), with ? with : player,
                                         std::make_shared<Platform::SeededRandom>(1));
    started->Run();
    EXPECT_EQ(started->State(), GameCore::JobState::Finish);
  }

  static void Step() { Frame::Step(1.f / 60); }

  TestSupport::TempDir dir;
  std::shared_ptr<DataSystem> system;
  std::shared_ptr<const AudioList> list = std::make_shared<const AudioList>(ShippedIds());
  std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
  std::unique_ptr<AudioJob> started;
};

// Each cue signal sounds its id, looked up in the shipped list: a renamed sound fails here.
TEST_F(AudioJobTest, EveryCueSignalSoundsItsIdFromTheShippedList) {
  struct Cue {
    void (*fire)(int);
    const char* id;
  } const cues[] = {
      {Fire<ButtonPressedSignal>, "button_press"},
      {Fire<StageClearSignal>, "stage_clear"},
      {Fire<GameOverSignal>, "game_over"},
      {Fire<DestroyTileSignal>, "destroy_tile"},
      {Fire<ChangeColorSignal>, "change_color"},
      {Fire<ShuffleSignal>, "shuffle"},
      {Fire<RocketSignal>, "rocket"},
      {Fire<BombSignal>, "bomb"},
      {Fire<TileFallSignal>, "tile_fall"},
      {Fire<SelectTileSignal>, "select_tile"},
      {Fire<MakeComboSignal>, "combo"},
      {Fire<UnlockItemSignal>, "unlock_item"},
      {Fire<SpinSignal>, "spin"},
      {Fire<SpinTickSignal>, "spin_tick"},
      {Fire<GiftFallSignal>, "gift_fall"},
      {Fire<GiftOpenSignal>, "gift_open"},
      {Fire<ChestOpenSignal>, "chest_open"},
      {Fire<CoinFlyingSignal>, "coin"},
      {Fire<SpinCompletedSignal>, "spin_completed"},
  };
  Player();
  TestSupport::LogCapture log;
  Start();
  for (const auto& cue : cues) {
    player->effects.clear();
    cue.fire(1);
    Step();
    EXPECT_EQ(player->EffectIds(), std::vector<std::string>{cue.id}) << cue.id;
  }
  player->effects.clear();
  Fire<NewStageSignal>();
  Fire<BankrollUpdatedSignal>();
  Fire<UpdateThemeSignal>();
  Step();
  EXPECT_TRUE(player->effects.empty()) << "signals without a cue are silent";
  EXPECT_EQ(log.Count(LogLevel::Warning, "Can not found audio"), 0);
}

TEST_F(AudioJobTest, ABurstOfOneTypeInAFrameSoundsOnce) {
  Player();
  Start();
  Fire<DestroyTileSignal>(10);
  Step();
  EXPECT_EQ(player->EffectIds(), std::vector<std::string>{"destroy_tile"});
  Step();
  EXPECT_EQ(player->effects.size(), 1u) << "a flushed burst does not sound again";

  // Repeats are merged by type across the whole frame, even with another signal in between. Three
  // chests, a coin and a chest give chest_open and coin, in the order in which each type was first
  // fired.
  player->effects.clear();
  Fire<ChestOpenSignal>(3);
  Fire<CoinFlyingSignal>();
  Fire<ChestOpenSignal>();
  Step();
  EXPECT_EQ(player->EffectIds(), (std::vector<std::string>{"chest_open", "coin"}));
}

TEST_F(AudioJobTest, StartsFromThePlayerRecordsSwitches) {
  struct Case {
    bool sound, music;
  } const cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", music " << c.music);
    UserData& user = Player();
    user.enableSound = c.sound;
    user.enableMusic = c.music;
    player = std::make_shared<RecordingPlayer>();
    Start();
    auto audio = Locator<IAudioSystem>::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->EnableSound(), c.sound);
    EXPECT_EQ(audio->EnableMusic(), c.music);
    ASSERT_NE(player->music, nullptr) << "the music is loaded either way";
    EXPECT_EQ(IdOf(player->music->name), "music_bg");
    EXPECT_TRUE(player->looping);
    EXPECT_EQ(player->playing, c.music);
    Fire<SelectTileSignal>();
    Step();
    EXPECT_EQ(player->effects.size(), c.sound ? 1u : 0u);

    // The settings popup's switch takes effect at once.
    audio->SetEnableMusic(!c.music);
    EXPECT_EQ(player->playing, !c.music);
    started.reset();
  }
}

TEST_F(AudioJobTest, WithoutAPlayerRecordTheSwitchesAreANewPlayersAndTheGameSceneSetsItsVolume) {
  Start();
  auto audio = Locator<IAudioSystem>::Instance();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->EnableSound());
  EXPECT_TRUE(player->playing);

  MainGameController game(nullptr, nullptr);
  EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.8f);
  EXPECT_FLOAT_EQ(player->volume, 0.8f);
}

// The real mixer on SDL's dummy driver: the burst takes one channel, and the debug log says so.
TEST_F(AudioJobTest, OnTheMixerABurstOccupiesOneChannel) {
  list = std::make_shared<const AudioList>(
      AudioList{{{"destroy_tile",
                  Platform::Audio::AudioType::Single,
                  {Clip("destroy_tile", 0, Platform::Audio::kSampleRate * 2)}},
                 {"music_bg",
                  Platform::Audio::AudioType::Single,
                  {Clip("music_bg", 0, Platform::Audio::kSampleRate)}}}});
  const LogLevel level = Platform::Log::Level();
  Platform::Log::SetLevel(LogLevel::Debug);
  {
    TestSupport::LogCapture log;
    std::shared_ptr<Platform::Audio::IAudioPlayer> mixer = Platform::Audio::CreateMixerAudioPlayer(true);
    mixer->Open();
    ASSERT_TRUE(mixer->IsOpen());
    Player();
    Start(mixer);
    EXPECT_TRUE(mixer->IsMusicPlaying());
    Fire<DestroyTileSignal>(10);
    Step();
    EXPECT_EQ(mixer->PlayingEffects(), 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: effect destroy_tile#0 on channel "), 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: music music_bg#0 started on channel 0"), 1);

    Locator<IAudioSystem>::Instance()->SetEnableMusic(false);
    EXPECT_FALSE(mixer->IsMusicPlaying());
    Locator<IAudioSystem>::Instance()->SetEnableMusic(true);
    EXPECT_TRUE(mixer->IsMusicPlaying());
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: music music_bg#0 paused"), 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: music music_bg#0 resumed"), 1);
    // The job's bindings and the locator keep the audio system, and so the mixer; let it go here.
    started.reset();
    Locator<IAudioSystem>::Set(nullptr);
  }
  Platform::Log::SetLevel(level);
}

// The first frame does not wait for the sounds: cues before they are rendered are skipped quietly,
// and the music starts on the first frame after they are.
TEST_F(AudioJobTest, SoundsStillRenderingSkipCuesQuietlyAndStartTheMusicWhenReady) {
  TestSupport::LogCapture log;
  std::promise<std::shared_ptr<const AudioList>> rendering;
  AudioJob job(rendering.get_future().share(), player, std::make_shared<Platform::SeededRandom>(1));
  job.Run();
  EXPECT_EQ(job.State(), GameCore::JobState::Finish);
  ASSERT_NE(Locator<IAudioSystem>::Instance(), nullptr);
  Fire<DestroyTileSignal>();
  Step();
  Step();
  EXPECT_TRUE(player->effects.empty());
  EXPECT_FALSE(player->IsMusicPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);

  rendering.set_value(list);
  Step();
  EXPECT_TRUE(player->IsMusicPlaying());
  ASSERT_NE(player->Music(), nullptr);
  EXPECT_EQ(IdOf(player->Music()->name), "music_bg");
  Fire<DestroyTileSignal>();
  Step();
  EXPECT_EQ(player->EffectIds(), std::vector<std::string>{"destroy_tile"});
}

}  // namespace
}  // namespace ServicesTest
