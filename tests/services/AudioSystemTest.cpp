#include "services/AudioSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "AudioTestSupport.h"
#include "platform/random/Random.h"
#include "support/LogCapture.h"

namespace ServicesTest {
namespace {

using Platform::LogLevel;
using Platform::Audio::AudioList;
using Platform::Audio::AudioType;
using Tessel::AudioSystem;

class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio.Initialize(AudioList{{{"pop", AudioType::Single, {Clip("pop", 0)}},
                                {"music_bg", AudioType::Single, {Clip("music_bg", 0)}}}});
  }

  std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
  std::shared_ptr<Platform::IRandom> random = std::make_shared<Platform::SeededRandom>(20261224);
  AudioSystem audio{player, random};
};

TEST_F(AudioSystemTest, SoundOffPlaysNoEffectWhileMusicFollowsItsOwnFlag) {
  audio.SetEnableSound(false);
  audio.PlayMusic("music_bg");
  audio.PlayEffect("pop");
  EXPECT_TRUE(player->effects.empty());
  EXPECT_TRUE(player->playing) << "music is on";
  audio.SetEnableMusic(false);
  EXPECT_FALSE(player->playing);
  audio.SetEnableMusic(true);
  EXPECT_TRUE(player->playing);

  // With sound back on, two requests must give two entries; the "pop" refused earlier is not
  // played late.
  audio.SetEnableSound(true);
  audio.PlayEffect("pop");
  audio.PlayEffect("pop");
  EXPECT_EQ(player->effects, (std::vector<std::string>{"pop#0", "pop#0"})) << "effects overlap";
  audio.SetEnableSound(false);
  EXPECT_EQ(player->musicCalls,
            (std::vector<std::string>{"play music_bg#0", "pause music_bg#0", "play music_bg#0"}))
      << "the sound switch never touches the music";
}

TEST_F(AudioSystemTest, MusicSwitchPausesAndResumesAtOnce) {
  // Started with music off: loaded, looping, waiting.
  audio.SetEnableMusic(false);
  // The clip is handed to the player even with music off, so switching music on later only has to
  // start it.
  audio.PlayMusic("music_bg");
  ASSERT_NE(player->music, nullptr);
  EXPECT_EQ(player->music->name, "music_bg#0");
  EXPECT_TRUE(player->looping);
  EXPECT_FALSE(player->playing);

  audio.SetEnableMusic(true);
  EXPECT_TRUE(player->playing);
  // A second "on" must not restart the music: the recorder logs every PlayMusic call while a clip
  // is set, so a repeat would show as an extra "play".
  audio.SetEnableMusic(true);
  audio.SetEnableMusic(false);
  EXPECT_FALSE(player->playing);
  EXPECT_FALSE(audio.EnableMusic());
  audio.SetEnableMusic(false);
  audio.SetEnableMusic(true);
  EXPECT_TRUE(audio.EnableMusic());
  // Repeating a state asks nothing more of the player.
  EXPECT_EQ(player->musicCalls,
            (std::vector<std::string>{"play music_bg#0", "pause music_bg#0", "play music_bg#0"}));
  audio.PlayEffect("pop");
  EXPECT_EQ(player->effects.size(), 1u) << "the music switch never touches effects";
}

TEST_F(AudioSystemTest, UnknownIdsWarnAndPlayNothing) {
  TestSupport::LogCapture log;
  audio.PlayMusic("music_bg");
  audio.PlayEffect("Pop");
  audio.PlayMusic("music_menu");
  EXPECT_TRUE(player->effects.empty());
  EXPECT_EQ(player->music->name, "music_bg#0") << "the music on the player stays";
  EXPECT_EQ(log.Count(LogLevel::Warning, "Can not found audio Pop"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Can not found audio music_menu"), 1);

  // While sound is off an effect is skipped before it is looked up.
  audio.SetEnableSound(false);
  audio.PlayEffect("Pop");
  EXPECT_EQ(log.Count(LogLevel::Warning, "Can not found audio"), 2);

  EXPECT_THROW(AudioSystem(nullptr, random), std::invalid_argument);
  EXPECT_THROW(AudioSystem(player, nullptr), std::invalid_argument);
}

TEST_F(AudioSystemTest, RandomEntryPlaysEachClipWithEqualChanceSingleAlwaysItsFirst) {
  audio.Initialize(AudioList{{{"pop", AudioType::Random, {Clip("pop", 0), Clip("pop", 1), Clip("pop", 2)}},
                              {"coin", AudioType::Single, {Clip("coin", 0), Clip("coin", 1)}}}});
  std::map<std::string, int> counts;
  for (int i = 0; i < 3000; ++i) {
    audio.PlayEffect("pop");
    audio.PlayEffect("coin");
    ++counts[player->effects[player->effects.size() - 2]];
    EXPECT_EQ(player->effects.back(), "coin#0");
  }
  ASSERT_EQ(counts.size(), 3u);
  for (const auto& [name, n] : counts) EXPECT_NEAR(n, 1000, 100) << name;
}

}  // namespace
}  // namespace ServicesTest
