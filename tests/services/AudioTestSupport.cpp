/*
 * Builds an audio list from the project's audio_list.json, keeping each entry's id, type and
 * number of clips.
 */
#include "AudioTestSupport.h"

#include "support/TempDir.h"

namespace ServicesTest {

Platform::Audio::AudioList ShippedIds() {
  Platform::Audio::AudioList list;
  for (const auto& params :
       Platform::Audio::LoadAudioListParams(TestSupport::SourceDir() / "assets/config/audio_list.json")) {
    Platform::Audio::AudioInfo info{params.id, params.audioType, {}};
    // Only the position goes into the name: an entry "x" with two clips yields "x#0" and "x#1".
    for (std::size_t n = 0; n < params.clips.size(); ++n)
      info.clips.push_back(Clip(params.id, static_cast<int>(n)));
    list.audioInfos.push_back(std::move(info));
  }
  return list;
}

}  // namespace ServicesTest
