/*
 * Feeds arbitrary text to the audio list parser, allowing its configuration error.
 */
#include <string>

#include "Fuzz.h"
#include "platform/audio/AudioList.h"

TESSEL_FUZZ_TARGET(Platform::Audio::AudioConfigError,
                   { (void)Platform::Audio::ParseAudioListParams(std::string(text), "audio_list.json"); })
