#pragma once

#include <filesystem>
#include <string>

#include "platform/audio/AudioClip.h"

namespace Platform::Audio {

// 16-bit mono PCM WAV bytes.
std::string EncodeWav(const AudioClip& clip);
// Written atomically, folder created; false (with a warning naming the file) on failure.
bool SaveWav(const AudioClip& clip, const std::filesystem::path& file);

}  // namespace Platform::Audio
