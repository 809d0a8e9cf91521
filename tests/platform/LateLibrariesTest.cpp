// SDL2_image and SDL2_mixer are not linked: these go through their loading on first use.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioPlayer.h"
#include "platform/engine/Components.h"
#include "platform/log/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;

namespace {

Audio::ClipRef Clip(const std::string& name, float value, std::size_t n) {
  auto c = std::make_shared<Audio::AudioClip>();
  c->name = name;
  c->samples.assign(n, value);
  return c;
}

}  // namespace

// Writers on several threads are the PNG library's first users at once, as the art export's are.
TEST(LateLibrariesTest, PngsWrittenFromSeveralThreadsAtFirstUseReadBackExactly) {
  PixelImage image(5, 3);
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
  TestSupport::TempDir dir;
  std::atomic<int> written = 0;
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i)
    writers.emplace_back(
        [&, i] { written += Engine::SavePng(image, (dir / (std::to_string(i) + ".png")).string()); });
  for (auto& w : writers) w.join();
  EXPECT_EQ(written, 4);
  for (int i = 0; i < 4; ++i) {
    const PixelImage read = Engine::LoadPng((dir / (std::to_string(i) + ".png")).string());
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.rgba, image.rgba) << "translucent pixels too";
  }

  TestSupport::LogCapture log;
  TestSupport::WriteFile(dir / "not.png", "not a picture");
  EXPECT_TRUE(Engine::LoadPng((dir / "not.png").string()).Empty());
  EXPECT_EQ(log.Count(LogLevel::Error, "Can not read"), 1);
}

// The game opens the device on a worker while the main thread goes on with the player: until the
// opening is done, calls only keep their state, and the music set meanwhile plays once it is.
TEST(LateLibrariesTest, AudioOpenedOnAWorkerIsUsedFromTheMainThread) {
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
