#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/AudioPlayer.h"
#include "platform/log/Log.h"
#include "support/LogCapture.h"

using namespace Platform;

namespace {

Audio::ClipRef Clip(const std::string& name, float value, std::size_t n) {
  auto c = std::make_shared<Audio::AudioClip>();
  c->name = name;
  c->samples.assign(n, value);
  return c;
}

}  // namespace

// The game opens the device on a worker while the main thread goes on with the player: until the
// opening is done, calls only keep their state, and the music set meanwhile plays once it is.
TEST(MixerAudioPlayerTest, AudioOpenedOnAWorkerIsUsedFromTheMainThread) {
  const LogLevel level = Log::Level();
  Log::SetLevel(LogLevel::Debug);
  {
    TestSupport::LogCapture log;
    auto player = Audio::CreateMixerAudioPlayer(true);
    const auto music = Clip("tune", 0.1f, Audio::kSampleRate);
    const auto effect = Clip("beep", 0.2f, Audio::kSampleRate * 2);
    player->SetMusic(music, true);
    player->SetMusicVolume(0.5f);
    player->PlayMusic();
    player->PlayOneShot(effect);
    EXPECT_FALSE(player->IsOpen());
    EXPECT_FALSE(player->IsMusicPlaying());
    EXPECT_EQ(player->PlayingEffects(), 0);

    std::atomic<bool> done = false;
    std::thread worker([&] {
      player->Open();
      player->Prepare(music);
      done = true;
    });
    // Racing the opening: a data race here is what ThreadSanitizer would report.
    while (!done) {
      player->PlayMusic();
      player->IsMusicPlaying();
      player->SetMusicVolume(0.5f);
      std::this_thread::yield();
    }
    worker.join();

    ASSERT_TRUE(player->IsOpen());
    player->PlayMusic();
    EXPECT_TRUE(player->IsMusicPlaying());
    EXPECT_EQ(player->Music(), music);
    EXPECT_FLOAT_EQ(player->MusicVolume(), 0.5f);
    player->PlayOneShot(effect);
    EXPECT_EQ(player->PlayingEffects(), 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: driver dummy"), 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Audio: music tune started on channel 0"), 1);
  }
  Log::SetLevel(level);
}
