#pragma once

// The audio list: sound ids to synthesized clips, rendered at start-up from
// assets/config/audio_list.json.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"
#include "platform/json/ConfigError.h"
#include "platform/random/Random.h"

namespace Platform::Audio {

enum class AudioType { Single = 0, Random = 1 };

struct AudioInfo {
  std::string id;
  AudioType audioType = AudioType::Single;
  std::vector<ClipRef> clips;

  // Single: the first clip (none when empty); Random: one drawn uniformly.
  ClipRef GetAudioClip(IRandom& random) const;
};

struct AudioList {
  std::vector<AudioInfo> audioInfos;

  // The first entry with exactly this id, then its clip; none when no entry has the id.
  ClipRef GetAudioClip(std::string_view id, IRandom& random) const;
};

using AudioConfigError = Json::ConfigError;

struct AudioInfoParams {
  std::string id;
  AudioType audioType = AudioType::Single;
  std::vector<ClipRecipe> clips;
};

// Throws AudioConfigError naming the file, the field and what was expected.
std::vector<AudioInfoParams> ParseAudioListParams(const std::string& text, const std::string& fileName);
std::vector<AudioInfoParams> LoadAudioListParams(const std::filesystem::path& file);

// Renders every clip, in parallel. Clips are named "<id>" or "<id>_<n>" for entries with several.
// A stop requested meanwhile cuts the rendering short and gives an empty list.
AudioList BuildAudioList(const std::vector<AudioInfoParams>& entries, int sampleRate = kSampleRate,
                         StopFlag stop = {});

}  // namespace Platform::Audio
