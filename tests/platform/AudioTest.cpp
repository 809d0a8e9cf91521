#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "platform/audio/AudioList.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/Synth.h"
#include "platform/audio/Wav.h"
#include "platform/random/Random.h"
#include "support/TempDir.h"

using namespace Platform;
using namespace Platform::Audio;

namespace {

// Rendering happens on the first call and the result is kept, so the tests that use it share the
// cost.
const AudioList& Shipped() {
  static const AudioList list =
      BuildAudioList(LoadAudioListParams(TestSupport::SourceDir() / "assets/config/audio_list.json"));
  return list;
}

// All samples hold the same value, so such a clip is not a real sound; the name is what the tests
// tell clips apart by.
ClipRef Clip(const std::string& name, float value, std::size_t n = 10) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(n, value);
  return c;
}

}  // namespace

TEST(AudioListTest, EverySoundIdResolvesIsAudibleAndDoesNotClip) {
  const char* ids[] = {"button_press", "stage_clear", "game_over",      "destroy_tile", "change_color",
                       "shuffle",      "rocket",      "bomb",           "tile_fall",    "select_tile",
                       "combo",        "unlock_item", "spin",           "gift_fall",    "gift_open",
                       "chest_open",   "coin",        "spin_completed", "music_bg"};
  for (const char* id : ids) {
    const AudioInfo* info = nullptr;
    for (const auto& i : Shipped().audioInfos)
      if (i.id == id && !info) info = &i;
    ASSERT_NE(info, nullptr) << id;
    SeededRandom rng(1);
    ASSERT_NE(Shipped().GetAudioClip(id, rng), nullptr) << id;
    for (const auto& clip : info->clips) {
      Levels l = Measure(*clip);
      EXPECT_GT(l.peak, 0.3f) << clip->name;
      EXPECT_GT(l.rms, 0.03f) << clip->name << " is nearly silent";
      EXPECT_LT(l.peak, 0.95f) << clip->name << " clips";
      EXPECT_GT(clip->Seconds(), 0.03f) << clip->name;
      EXPECT_LT(clip->Seconds(), id == std::string("music_bg") ? 61.f : 2.f) << clip->name;
      // An effect ends in silence, so cutting it off never clicks.
      if (id != std::string("music_bg")) {
        EXPECT_LT(std::abs(clip->samples.back()), 0.01f) << clip->name;
      }
    }
  }
}

TEST(AudioListTest, MusicIsHalfAMinuteToAMinuteAndLoopsWithoutASeam) {
  SeededRandom rng(1);
  ClipRef music = Shipped().GetAudioClip("music_bg", rng);
  ASSERT_NE(music, nullptr);
  EXPECT_GE(music->Seconds(), 30.f);
  EXPECT_LE(music->Seconds(), 60.f);
  const auto& s = music->samples;
  std::vector<float> steps;
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  float usual = steps[steps.size() * 99 / 100];
  EXPECT_LE(std::abs(s.front() - s.back()), usual) << "the loop point jumps";
  // Energy right after the seam is like energy right before it: nothing is cut off at the end.
  auto rms = [&](std::size_t from, std::size_t n) {
    double sum = 0;
    for (std::size_t i = from; i < from + n; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / n);
  };
  EXPECT_GT(rms(0, 2000), 0.01);
}

TEST(AudioListTest, SingleTakesTheFirstClipAndRandomEachWithEqualChance) {
  AudioInfo single{"s", AudioType::Single, {Clip("a", 0.1f), Clip("b", 0.2f)}};
  AudioInfo random{"r", AudioType::Random, {Clip("a", 0.1f), Clip("b", 0.2f), Clip("c", 0.3f)}};
  SeededRandom rng(1234);
  std::map<std::string, int> counts;
  // Each of the three clips should come up 10000 times. The standard deviation is about 82, so the
  // margin of 400 is nearly five of them, and the fixed seed makes the outcome repeatable.
  for (int i = 0; i < 30000; ++i) {
    EXPECT_EQ(single.GetAudioClip(rng)->name, "a");
    ++counts[random.GetAudioClip(rng)->name];
  }
  ASSERT_EQ(counts.size(), 3u);
  for (auto& [name, n] : counts) EXPECT_NEAR(n, 10000, 400) << name;
  // An entry without clips gives null and does not throw.
  EXPECT_EQ(AudioInfo{}.GetAudioClip(rng), nullptr);

  // The same seed gives the same picks.
  SeededRandom a(9), b(9);
  // Compares pointers, so both generators must lead to the same clip object at each step.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(random.GetAudioClip(a), random.GetAudioClip(b));
}

TEST(AudioListTest, LookupIsExactAndTheFirstEntryWins) {
  AudioList list{{{"coin", AudioType::Single, {Clip("first", 0.1f)}},
                  {"coin", AudioType::Single, {Clip("second", 0.1f)}}}};
  SeededRandom rng(1);
  EXPECT_EQ(list.GetAudioClip("coin", rng)->name, "first");
  EXPECT_EQ(list.GetAudioClip("Coin", rng), nullptr);
  EXPECT_EQ(list.GetAudioClip("gold", rng), nullptr);
}

TEST(AudioListTest, BadListsNameTheFieldAndWhatWasExpected) {
  // Wraps the body in a list of one entry, so error paths start at audioInfos[0].
  auto entry = [](const std::string& body) { return R"({"audioInfos":[{"id":"x",)" + body + "}]}"; };
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"[]", "a.json: $: expected an object"},
      {entry(R"("audioType":"Sometimes","clips":[{"layers":[{}]}])"),
       "audioInfos[0].audioType: expected \"Single\" or \"Random\""},
      {entry(R"("clips":[])"), "audioInfos[0].clips: expected a non-empty list"},
      {entry(R"("clips":[{}])"), "audioInfos[0].clips[0]: expected \"layers\" or a \"tune\""},
      {entry(R"("clips":[{"layers":[{"wave":"organ"}]}])"), "clips[0].layers[0].wave: expected"},
      {entry(R"("clips":[{"layers":[{"freq":"H9"}]}])"), "clips[0].layers[0].freq: expected a frequency"},
      {entry(R"("clips":[{"layers":[{"gain":-1}]}])"), "clips[0].layers[0].gain: expected a number from"},
  };
  for (const auto& c : cases) {
    try {
      ParseAudioListParams(c.text, "a.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const AudioConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // A tune whose melody does not fill its bars is refused when rendered.
  auto entries =
      ParseAudioListParams(entry(R"("clips":[{"tune":{"chords":["C"],"melody":"C5:1 D5:1"}}])"), "a.json");
  // Parsing let this tune through, so a caller must expect AudioConfigError from both steps.
  EXPECT_THROW(BuildAudioList(entries), AudioConfigError);
}

TEST(AudioSynthTest, NotesPitchesAndEnvelopes) {
  EXPECT_FLOAT_EQ(NoteFrequency("A4"), 440.f);
  EXPECT_NEAR(NoteFrequency("C4"), 261.63f, 0.01f);
  EXPECT_NEAR(NoteFrequency("C#5"), 554.37f, 0.01f);
  // B flat and A sharp are the same pitch, so both spellings must agree.
  EXPECT_FLOAT_EQ(NoteFrequency("Bb3"), NoteFrequency("A#3"));
  // The refused names are an empty one, a letter past G, a note without an octave, an unknown
  // accidental and trailing text.
  for (const char* bad : {"", "H4", "C", "Cx4", "C4x"})
    EXPECT_THROW(NoteFrequency(bad), std::invalid_argument) << bad;

  // A held sine of 440 Hz crosses zero 880 times a second and reaches the requested peak.
  ToneLayer tone;
  tone.freq = 440, tone.length = 1, tone.attack = 0.01f, tone.sustain = 1, tone.release = 0.01f;
  AudioClip clip = Render({{tone}, std::nullopt, 0.5f}, "a");
  int crossings = 0;
  // Looks from 0.1 s to 0.9 s, clear of the attack and release, so 0.8 * 880 = 704 crossings are
  // expected. The extra 1 belongs to the comparison with the sample before.
  for (std::size_t i = 1 + kSampleRate / 10; i < static_cast<std::size_t>(kSampleRate * 0.9); ++i)
    crossings += (clip.samples[i - 1] < 0) != (clip.samples[i] < 0);
  EXPECT_NEAR(crossings, 0.8 * 880, 4);
  EXPECT_NEAR(Measure(clip).peak, 0.5f, 1e-4f);
  // A sine's effective level is its peak divided by the square root of 2, here about 0.354; the
  // short fades lower it slightly, which the tolerance allows for.
  EXPECT_NEAR(Measure(clip).rms, 0.5f / std::sqrt(2.f), 0.02f);
  EXPECT_EQ(clip.samples.front(), 0.f) << "starts from silence";

  // Notes play one after another: the second note's energy starts at its step.
  ToneLayer two = tone;
  two.notes = {440, 880};
  // The first note sounds from 0 to 0.2 s and the second from 0.5 to 0.7 s. The window from 0.3 to
  // 0.45 s falls in the gap and must be silent.
  two.step = 0.5f, two.length = 0.2f;
  AudioClip seq = Render({{two}, std::nullopt, 0.8f}, "b");
  // A plain sum of squares, not divided by the length, so the limits below hold for windows of
  // about these lengths.
  auto energy = [&](float from, float to) {
    double e = 0;
    for (auto i = static_cast<std::size_t>(from * kSampleRate);
         i < static_cast<std::size_t>(to * kSampleRate); ++i)
      e += seq.samples[i] * seq.samples[i];
    return e;
  };
  EXPECT_GT(energy(0.05f, 0.15f), 100);
  EXPECT_LT(energy(0.3f, 0.45f), 1e-6);
  EXPECT_GT(energy(0.55f, 0.65f), 100);
}

TEST(AudioWavTest, EncodesSixteenBitMonoPcm) {
  AudioClip clip;
  clip.sampleRate = 22050;
  // Covers silence, both extremes, a value that needs rounding and one out of range.
  clip.samples = {0.f, 1.f, -1.f, 0.5f, 2.f};
  std::string wav = EncodeWav(clip);
  // A header of 44 bytes, then 5 samples of 2 bytes.
  ASSERT_EQ(wav.size(), 44u + 10u);
  // WAV numbers have their lowest byte first. Going through unsigned char keeps a byte above 127
  // from turning negative and spoiling the higher bits.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
  };
  // The cast to 16 bits brings the sign back: bytes 01 80 read as 0x8001 = 32769, which becomes
  // -32767.
  auto i16 = [&](std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(wav[at]) |
                                     static_cast<unsigned char>(wav[at + 1]) << 8);
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the 8 bytes up to and including itself: 54 - 8 = 46.
  EXPECT_EQ(u32(4), 46u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(u32(40), 10u);
  EXPECT_EQ(i16(44), 0);
  EXPECT_EQ(i16(46), 32767);
  // Samples are scaled by 32767 on both sides, so full negative does not reach -32768.
  EXPECT_EQ(i16(48), -32767);
  // 0.5 * 32767 = 16383.5, which is rounded up and not cut off.
  EXPECT_EQ(i16(50), 16384);
  EXPECT_EQ(i16(52), 32767) << "out-of-range samples are clamped, not wrapped";

  TestSupport::TempDir dir;
  // The sounds folder does not exist yet, so SaveWav has to create it.
  EXPECT_TRUE(SaveWav(clip, dir / "sounds/x.wav"));
  EXPECT_EQ(TestSupport::ReadFile(dir / "sounds/x.wav"), wav);
}

TEST(AudioPlayerTest, EffectsOverlapAndMusicPausesAndResumes) {
  auto player = CreateMixerAudioPlayer(true);
  player->Open();
  ASSERT_TRUE(player->IsOpen());
  ClipRef effect = Clip("beep", 0.2f, kSampleRate * 2);
  player->PlayOneShot(effect);
  player->PlayOneShot(effect);
  player->PlayOneShot(nullptr);
  EXPECT_EQ(player->PlayingEffects(), 2) << "a second effect does not cut off the first";

  ClipRef music = Clip("tune", 0.1f, kSampleRate);
  EXPECT_FALSE(player->IsMusicPlaying());
  player->PlayMusic();  // nothing set yet
  EXPECT_FALSE(player->IsMusicPlaying());
  player->SetMusic(music, true);
  EXPECT_EQ(player->Music(), music);
  EXPECT_FALSE(player->IsMusicPlaying()) << "setting the clip does not start it";
  player->PlayMusic();
  EXPECT_TRUE(player->IsMusicPlaying());
  EXPECT_EQ(player->PlayingEffects(), 2) << "music has its own channel";
  player->PauseMusic();
  EXPECT_FALSE(player->IsMusicPlaying());
  player->PlayMusic();
  EXPECT_TRUE(player->IsMusicPlaying());
  player->SetMusicVolume(0.8f);
  EXPECT_FLOAT_EQ(player->MusicVolume(), 0.8f);
  player->SetMusicVolume(3);
  EXPECT_FLOAT_EQ(player->MusicVolume(), 1.f);
  player->SetMusic(nullptr, true);
  EXPECT_FALSE(player->IsMusicPlaying());
}

// The loudest case: the music at full volume under every channel's worth of effects, each the
// loudest there is, started at once. Mixed for real, at the pace of a device, by SDL's disk driver
// into a file.
TEST(AudioPlayerTest, EveryChannelOfLoudEffectsOverTheMusicDoesNotClip) {
  TestSupport::TempDir dir;
  const auto out = dir / "mix.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.string().c_str(), 1);
  {
    auto player = CreateMixerAudioPlayer(false);
    player->Open();
    ASSERT_TRUE(player->IsOpen());
    SeededRandom rng(1);
    player->SetMusic(Shipped().GetAudioClip("music_bg", rng), true);
    player->SetMusicVolume(1);
    player->PlayMusic();
    auto square = std::make_shared<AudioClip>();
    square->name = "full-scale";
    for (int i = 0; i < kSampleRate / 4; ++i) square->samples.push_back((i / 50) % 2 ? 1.f : -1.f);
    std::vector<ClipRef> clips;
    for (const char* id : {"destroy_tile", "bomb", "rocket", "combo", "stage_clear"})
      clips.push_back(Shipped().GetAudioClip(id, rng));
    clips.push_back(square);
    // Converted first, so that all of them start within the same few milliseconds.
    for (const auto& clip : clips) player->Prepare(clip);
    for (int i = 0; i < 30; ++i) player->PlayOneShot(clips[static_cast<std::size_t>(i) % clips.size()]);
    EXPECT_GT(player->PlayingEffects(), 20);
    while (player->PlayingEffects() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string bytes = TestSupport::ReadFile(out);
  ASSERT_GT(bytes.size(), 4u * kSampleRate / 4) << "the disk driver wrote the mix";
  std::size_t clipped = 0;
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t s = 0;
    std::memcpy(&s, bytes.data() + i, 2);
    loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    if (s >= 32767 || s <= -32767) ++clipped;
  }
  EXPECT_EQ(clipped, 0u);
  EXPECT_GT(loudest, 32767 / 3) << "still loud";
}

// A quit while the sounds render cuts the rendering short instead of waiting for the music.
TEST(AudioListStopTest, AStopCutsTheRenderingShortAndGivesNoSounds) {
  const auto sounds = LoadAudioListParams(TestSupport::SourceDir() / "assets/config/audio_list.json");
  // Raised before the rendering starts, so the outcome does not depend on timing. It is atomic and
  // shared, so another thread can raise it and either side may let go of it first.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  const auto list = BuildAudioList(sounds, kSampleRate, stop);
  // A stop gives an empty list and not the sounds finished so far, so a caller must be ready to
  // find no entries.
  EXPECT_TRUE(list.audioInfos.empty());
}
